// The error number a call raised, for tests of the fatal road.
#pragma once

#include "textio/fatal_error.h"

namespace quorlin::testing {

// The number `call` raised, or -1 when it returned normally.
template <typename Call>
int errorRaisedBy(Call&& call) {
  try {
    call();
  } catch (const FatalError& e) {
    return e.number();
  }
  return -1;
}

}  // namespace quorlin::testing
