#include "textio/host_file.h"

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace quorlin {
namespace {

// On a file system that tells letter case apart, names are matched by the
// directory scan.
TEST(FindEntry, FindsANameWhateverItsCaseAndPrefersTheExactOne) {
  testing::ScratchDir dir(/*enter=*/true);
  EXPECT_FALSE(findEntry("News.TXT").has_value());
  dir.write("news.txt", "x");
  EXPECT_EQ(findEntry("News.TXT"), "news.txt");
  dir.write("NEWS.TXT", "y");
  EXPECT_EQ(findEntry("News.TXT"), "NEWS.TXT");  // first in byte order
  dir.write("News.TXT", "z");
  EXPECT_EQ(findEntry("News.TXT"), "News.TXT");
  EXPECT_FALSE(findEntry("News").has_value());
}

}  // namespace
}  // namespace quorlin
