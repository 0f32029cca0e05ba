/*
 * Runs the host file layer against real files, links, a folder, a device and named pipes, in a
 * scratch directory that each test enters first so that bare names resolve there. The tests go
 * from looking a name up, through opening and reading it and asking an open file's kind and
 * identity, to placing a path without opening it and replacing a file whole. Identity ties the
 * later ones together: names and links that lead to one file must compare equal, and equal bytes
 * in another file must not.
 */
#include "textio/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A name to read is put in a buffer of 256 bytes when it fits, with its
// end after it; a longer one goes its own way. Either way the same file.
TEST(OpenForReading, ANameOpensTheSameFileEitherSideOfItsBuffersEnd) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("abcd", "four");
  dir.write("abcde", "five");
  // The padding grows two bytes at a time, so an even length needs the four-letter file and an odd
  // one the five-letter file. 255 is 125 times "./" and then "abcde"; 256 is 126 times "./" and
  // then "abcd".
  for (const std::size_t length : {6u, 254u, 255u, 256u, 257u, 300u}) {
    // "./" repeated before a file name of four or five letters.
    const std::string file = length % 2 == 0 ? "abcd" : "abcde";
    std::string name;
    while (name.size() + file.size() < length) name += "./";
    name += file;
    ASSERT_EQ(name.size(), length);
    HostFile opened;
    ASSERT_EQ(openForReading(name, opened), kNoError) << length;
    // Eight bytes are more than either file holds, so one read can take it all, and the text tells
    // which of the two was opened.
    char bytes[8] = {};
    std::size_t got = 0;
    EXPECT_EQ(readBlock(opened, bytes, sizeof bytes, got), kNoError) << length;
    EXPECT_EQ(std::string(bytes, got), length % 2 == 0 ? "four" : "five") << length;
    // A HostFile does not close itself, so each round has to give its handle back.
    closeFile(opened);
  }
}

TEST(FileIdentity, KindsOfWhatWasOpened) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("plain", "x");
  ASSERT_EQ(::mkdir("folder", 0755), 0);
  // Opening follows the link, so the kind expected is that of the device it leads to.
  ASSERT_EQ(::symlink("/dev/null", "device"), 0);
  const struct {
    const char* name;
    FileKind kind;
  } cases[] = {{"plain", FileKind::kRegular}, {"folder", FileKind::kDirectory}, {"device", FileKind::kOther}};
  for (const auto& c : cases) {
    Opened opened(c.name);
    // It starts as kRegular, so the folder and device rows pass only if kindOf really sets it.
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
  // No entry is spelled "SOFT". Where letter case counts, the scan has to find "soft", and that
  // link then leads to "first".
  for (const char* name : {"first", "hard", "soft", "SOFT"}) {
    Opened again(name);
    EXPECT_EQ(identityOf(again.file), identity) << name;
    EXPECT_TRUE(isNamed(name, identity)) << name;
  }
  Opened other("other");
  EXPECT_FALSE(identityOf(other.file) == identity);
  EXPECT_FALSE(isNamed("other", identity));
  // A name that leads nowhere is an answer, not a failure: isNamed expects kNoError and starts
  // from true, so namesFile itself has to set false.
  EXPECT_FALSE(isNamed("missing", identity));
}

TEST(PathPlace, WhereAPathLeadsIsToldWithoutOpeningIt) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("plain", "x");
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  ASSERT_EQ(::symlink("plain", "soft"), 0);
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);  // opened, it would wait for a writer
  // The table points at these three places for the identities it expects, so they have to outlive
  // it.
  const PathPlace plain = placeOf("plain");
  const PathPlace here = placeOf(".");
  const PathPlace sub = placeOf("sub");
  // Checked before the table runs, since comparing with the identity of a place that is not there
  // would prove nothing.
  ASSERT_TRUE(plain.exists && here.exists && sub.exists);
  const struct {
    const char* path;
    bool exists;
    FileKind kind;
    const PathPlace* file;       // the place whose file it is, when it exists
    const PathPlace* directory;  // the place that is its directory, or none
    // The text after the last slash, as written: "soft" stays "soft" though it leads to plain, and
    // "sub/" leaves nothing.
    const char* lastPart;
  } cases[] = {
      {"plain", true, FileKind::kRegular, &plain, &here, "plain"},
      {"./plain", true, FileKind::kRegular, &plain, &here, "plain"},
      {"soft", true, FileKind::kRegular, &plain, &here, "soft"},
      {"sub/../plain", true, FileKind::kRegular, &plain, &here, "plain"},
      {"sub", true, FileKind::kDirectory, &sub, &here, "sub"},
      {"pipe", true, FileKind::kOther, nullptr, &here, "pipe"},
      {"sub/new.html", false, FileKind::kOther, nullptr, &sub, "new.html"},
      {"missing/new.html", false, FileKind::kOther, nullptr, nullptr, "new.html"},
      {"plain/new.html", false, FileKind::kOther, nullptr, nullptr, "new.html"},
      {"sub/", true, FileKind::kDirectory, &sub, &sub, ""},
      {"", false, FileKind::kOther, nullptr, &here, ""},
  };
  for (const auto& c : cases) {
    const PathPlace place = placeOf(c.path);
    EXPECT_EQ(place.exists, c.exists) << c.path;
    // In the rows for missing paths the kind is a filler and is not compared.
    if (c.exists) {
      EXPECT_EQ(place.kind, c.kind) << c.path;
    }
    if (c.file != nullptr) {
      EXPECT_EQ(place.file, c.file->file) << c.path;
    }
    // The part before the last slash must be a directory, not merely exist: in "plain/new.html" it
    // is a regular file, so the answer is false, just as for "missing/new.html".
    EXPECT_EQ(place.directoryExists, c.directory != nullptr) << c.path;
    if (c.directory != nullptr) {
      EXPECT_EQ(place.directory, c.directory->file) << c.path;
    }
    EXPECT_EQ(place.lastPart, c.lastPart) << c.path;
  }
  EXPECT_EQ(placeOf("/").directory, placeOf("/").file) << "the root is its own directory";
}

TEST(ReplacementAt, APathAsWrittenIsReplacedWholeOrLeftAsItWas) {
  testing::ScratchDir dir(/*enter=*/true);
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  dir.write("sub/old.html", "old");
  // Set before the replacement, so that the mode read at the end shows whether the new file took
  // over the old one's.
  ASSERT_EQ(::chmod("sub/old.html", 0640), 0);
  ASSERT_EQ(::symlink("sub/old.html", "link.html"), 0);
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  // The table keeps a bare pointer into this string, so it must live as long as the table.
  const std::string absolute = dir.pathOf("absolute.html");
  const struct {
    const char* path;
    const char* written;  // where the new bytes are found, or null when refused
    const char* why;      // the start of the reason when refused
  } cases[] = {
      {"new.html", "new.html", ""},
      {"SUB/old.html", nullptr, "No such file or directory"},  // no search by letter case
      {"sub/old.html", "sub/old.html", ""},
      {"link.html", "sub/old.html", ""},
      {absolute.c_str(), "absolute.html", ""},
      {"sub", nullptr, "it is a directory"},
      {"sub/", nullptr, "it is a directory"},
      {"pipe", nullptr, "it is a pipe"},
      {"missing/new.html", nullptr, "No such file or directory"},
  };
  // The rows run in order on the same files, and each writes its own path as the new contents. So
  // sub/old.html first holds "sub/old.html" and then, after the row that goes through the link,
  // "link.html".
  for (const auto& c : cases) {
    Replacement replacement;
    HostFile file;
    std::string why;
    const bool begun = beginReplacementAt(c.path, replacement, file, why);
    ASSERT_EQ(begun, c.written != nullptr) << c.path << ": " << why;
    if (!begun) {
      EXPECT_TRUE(why.starts_with(c.why)) << c.path << ": " << why;
      EXPECT_FALSE(file.isOpen()) << c.path;
      continue;
    }
    ASSERT_EQ(writeBlock(file, c.path, std::string_view(c.path).size()), kNoError) << c.path;
    EXPECT_EQ(finishReplacement(file, replacement), kNoError) << c.path;
    EXPECT_EQ(dir.read(c.written), c.path);
  }
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it to the file and could not tell
  // whether the link was still there.
  ASSERT_EQ(::lstat("link.html", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
  ASSERT_EQ(::stat("sub/old.html", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the old file's permissions";
  // A temporary file left beside a target here would show as an extra name. What lies inside sub
  // is not listed, so that directory is read separately.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"absolute.html", "link.html", "new.html", "pipe", "sub"}));
  std::vector<std::string> inSub;
  // The iterator promises no order, which does not matter with a single name expected.
  for (const auto& entry : std::filesystem::directory_iterator("sub")) inSub.push_back(entry.path().filename());
  EXPECT_EQ(inSub, std::vector<std::string>{"old.html"}) << "no new file left";
}

}  // namespace
}  // namespace quorlin
