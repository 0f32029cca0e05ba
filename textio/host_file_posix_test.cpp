#include "textio/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/scratch_dir.h"
#include "textio/host_file_testing.h"

namespace quorlin {
namespace {

using testing::entryFor;
using testing::identityOf;
using testing::isNamed;
using testing::Opened;

// On a file system that tells letter case apart, names are matched by the
// directory scan.
TEST(FindEntry, FindsANameWhateverItsCaseAndPrefersTheExactOne) {
  testing::ScratchDir dir(/*enter=*/true);
  EXPECT_FALSE(entryFor("News.TXT").has_value());
  dir.write("news.txt", "x");
  EXPECT_EQ(entryFor("News.TXT"), "news.txt");
  dir.write("NEWS.TXT", "y");
  EXPECT_EQ(entryFor("News.TXT"), "NEWS.TXT");  // first in byte order
  dir.write("News.TXT", "z");
  EXPECT_EQ(entryFor("News.TXT"), "News.TXT");
  EXPECT_FALSE(entryFor("News").has_value());
}

TEST(FileIdentity, KindsOfWhatWasOpened) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("plain", "x");
  ASSERT_EQ(::mkdir("folder", 0755), 0);
  ASSERT_EQ(::symlink("/dev/null", "device"), 0);
  const struct {
    const char* name;
    FileKind kind;
  } cases[] = {{"plain", FileKind::kRegular}, {"folder", FileKind::kDirectory}, {"device", FileKind::kOther}};
  for (const auto& c : cases) {
    Opened opened(c.name);
    FileKind kind = FileKind::kRegular;
    EXPECT_EQ(kindOf(opened.file, kind), kNoError) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

TEST(FileIdentity, OneFileWhateverNameOrLinkLedThere) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("first", "x");
  dir.write("other", "x");  // the same bytes, but another file
  ASSERT_EQ(::link("first", "hard"), 0);
  ASSERT_EQ(::symlink("first", "soft"), 0);
  Opened first("first");
  const FileIdentity identity = identityOf(first.file);
  for (const char* name : {"first", "hard", "soft", "SOFT"}) {
    Opened again(name);
    EXPECT_EQ(identityOf(again.file), identity) << name;
    EXPECT_TRUE(isNamed(name, identity)) << name;
  }
  Opened other("other");
  EXPECT_FALSE(identityOf(other.file) == identity);
  EXPECT_FALSE(isNamed("other", identity));
  EXPECT_FALSE(isNamed("missing", identity));
}

}  // namespace
}  // namespace quorlin
