// Whether the channels' buffers are as small as their rules allow. A fuzz
// build asks for it (QUORLIN_SMALL_BUFFERS), so that the short inputs a
// fuzzer makes reach the ends of the buffers and the paths taken there;
// every other build has the sizes that make a run fast.
#pragma once

namespace quorlin {

#ifdef QUORLIN_SMALL_BUFFERS
inline constexpr bool kSmallBuffers = true;
#else
inline constexpr bool kSmallBuffers = false;
#endif

}  // namespace quorlin
