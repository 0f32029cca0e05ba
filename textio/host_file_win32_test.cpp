/*
 * Checks the host file layer against the Windows file system, in a scratch directory that each
 * test enters first. System calls set up what the layer must cope with, such as a handle held
 * without sharing, a read-only attribute or a hard link, and the layer's own functions are then
 * judged by their error numbers, the identities they give and the bytes left on disk. The later
 * tests place paths written with either separator and replace files by the full sequence of
 * beginning, writing and finishing.
 */
#include "textio/host_file.h"

#include <windows.h>

#include <gtest/gtest.h>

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

// The file system matches names whatever their case; the lookup gives the
// name as the directory holds it.
TEST(FindEntry, GivesTheNameAsTheDirectoryHoldsIt) {
  testing::ScratchDir dir(/*enter=*/true);
  EXPECT_FALSE(entryFor("News.TXT").has_value());
  dir.write("news.txt", "x");
  EXPECT_EQ(entryFor("News.TXT"), "news.txt");
  EXPECT_FALSE(entryFor("News").has_value());
}

TEST(HostFile, AFileHeldWithoutSharingIsPermissionDenied) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("News.Ans", "shown to a caller\r\n");
  // A share mode of 0 refuses other opens for reading or writing until this handle is closed, even
  // though the layer itself shares everything.
  const HANDLE held = CreateFileW(L"News.Ans", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  HostFile file;
  EXPECT_EQ(openForWriting("News.Ans", file), kPermissionDenied);
  EXPECT_EQ(openForReading("News.Ans", file), kPermissionDenied);
  // The opening functions set the file only on success, so two refusals leave it closed.
  EXPECT_FALSE(file.isOpen());
  CloseHandle(held);
  // The same call now succeeds, which shows that the held handle alone was the cause.
  EXPECT_EQ(openForWriting("News.Ans", file), kNoError);
  EXPECT_EQ(closeFile(file), kNoError);
}

TEST(HostFile, TheReadOnlyAttributeIsAnAccessError) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("News.Ans", "old\r\n");
  ASSERT_TRUE(SetFileAttributesW(L"News.Ans", FILE_ATTRIBUTE_READONLY));
  HostFile file;
  const ErrorNumber refused = openForWriting("News.Ans", file);
  // Harmless after a refusal, since closeFile returns at once for a file that is not open.
  closeFile(file);
  // Cleared before any check can leave the test early, because Windows does not readily delete a
  // read-only file and the directory has to be removed.
  SetFileAttributesW(L"News.Ans", FILE_ATTRIBUTE_NORMAL);
  if (refused == kNoError) {
    // wine keeps the attribute as the file's mode, which root ignores.
    GTEST_SKIP() << "the read-only attribute is not enforced here (wine run as root)";
  }
  EXPECT_EQ(refused, kPathFileAccessError);
  EXPECT_EQ(dir.read("News.Ans"), "old\r\n");
}

TEST(HostFile, AMissingDirectoryIsPathNotFoundNotFileNotFound) {
  testing::ScratchDir dir(/*enter=*/true);
  HostFile file;
  EXPECT_EQ(openForReading("gone\\News.TXT", file), kPathNotFound);
  // Creation is tried only after ERROR_FILE_NOT_FOUND. A missing directory gives another code, so
  // it is reported directly.
  EXPECT_EQ(openForWriting("gone\\News.Ans", file), kPathNotFound);
  EXPECT_FALSE(file.isOpen());
}

TEST(HostFile, ACreatedFileIsInCapitalsWithNormalAttributesAndKeepsEveryByte) {
  testing::ScratchDir dir(/*enter=*/true);
  HostFile file;
  // Nothing matches the name in any letter case, so this takes the creating branch, which puts the
  // name in capitals.
  ASSERT_EQ(openForWriting("News.Ans", file), kNoError);
  const std::string bytes = "a\nb\r\n\x1a\r";  // no CR is added, none dropped
  EXPECT_EQ(writeBlock(file, bytes.data(), bytes.size()), kNoError);
  EXPECT_EQ(closeFile(file), kNoError);
  EXPECT_EQ(entryFor("news.ans"), "NEWS.ANS");
  // The archive attribute is left out of the mask, since Windows sets it on new files by itself.
  EXPECT_EQ(GetFileAttributesW(L"NEWS.ANS") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                              FILE_ATTRIBUTE_SYSTEM), 0u);
  EXPECT_EQ(dir.read("NEWS.ANS"), bytes);
}

TEST(FileIdentity, KindsOfWhatWasOpened) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("plain", "x");
  ASSERT_TRUE(CreateDirectoryW(L"folder", nullptr));
  // A directory opens for reading as one, so that the channel can name it.
  const struct {
    const char* name;
    FileKind kind;
  } cases[] = {{"plain", FileKind::kRegular}, {"NUL", FileKind::kOther}, {"folder", FileKind::kDirectory}};
  for (const auto& c : cases) {
    // "NUL" is not a disk file, which makes it kOther. "folder" is first refused with access
    // denied, then opened again with the flag that directories need.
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
  ASSERT_TRUE(CreateHardLinkW(L"hard", L"first", nullptr));
  Opened first("first");
  const FileIdentity identity = identityOf(first.file);
  // Letter case is matched by the file system here, and a hard link shares the volume and file
  // index that make up the identity.
  for (const char* name : {"first", "FIRST", "hard", "Hard"}) {
    Opened again(name);
    EXPECT_EQ(identityOf(again.file), identity) << name;
    EXPECT_TRUE(isNamed(name, identity)) << name;
  }
  Opened other("other");
  EXPECT_FALSE(identityOf(other.file) == identity);
  EXPECT_FALSE(isNamed("other", identity));
  EXPECT_FALSE(isNamed("missing", identity));
}

TEST(PathPlace, WhereAPathLeadsWithEitherSeparator) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("plain", "x");
  ASSERT_TRUE(CreateDirectoryW(L"sub", nullptr));
  const PathPlace plain = placeOf("plain");
  const PathPlace here = placeOf(".");
  const PathPlace sub = placeOf("sub");
  ASSERT_TRUE(plain.exists && here.exists && sub.exists);
  const struct {
    const char* path;
    bool exists;
    const PathPlace* directory;  // or none
    // Kept in the letter case of the path given, not of the directory entry: "PLAIN" stays
    // "PLAIN".
    const char* lastPart;
  } cases[] = {
      {"plain", true, &here, "plain"},
      {"PLAIN", true, &here, "PLAIN"},
      {".\\plain", true, &here, "plain"},
      {"sub\\new.html", false, &sub, "new.html"},
      {"sub/new.html", false, &sub, "new.html"},
      {"missing\\new.html", false, nullptr, "new.html"},
  };
  for (const auto& c : cases) {
    const PathPlace place = placeOf(c.path);
    EXPECT_EQ(place.exists, c.exists) << c.path;
    if (c.exists) {
      // The rows that exist all lead to plain, so one identity serves for them.
      EXPECT_EQ(place.file, plain.file) << c.path;
    }
    // "sub\\new.html" splits into the directory "sub\\" and the name "new.html", so the directory
    // is found though the file is not. For "missing\\new.html" neither can be opened.
    EXPECT_EQ(place.directoryExists, c.directory != nullptr) << c.path;
    if (c.directory != nullptr) {
      EXPECT_EQ(place.directory, c.directory->file) << c.path;
    }
    EXPECT_EQ(place.lastPart, c.lastPart) << c.path;
  }
}

TEST(ReplacementAt, APathAsWrittenIsReplacedWholeOrLeftAsItWas) {
  testing::ScratchDir dir(/*enter=*/true);
  ASSERT_TRUE(CreateDirectoryW(L"sub", nullptr));
  dir.write("sub/old.html", "old");
  const struct {
    const char* path;
    const char* written;  // where the new bytes are found, or null when refused
  } cases[] = {
      {"new.html", "new.html"},
      {"sub\\old.html", "sub/old.html"},
      {"sub", nullptr},
      {"missing\\new.html", nullptr},
  };
  // "sub" is refused for its directory attribute. "missing\\new.html" passes as a new name and
  // fails only when its temporary file cannot be created.
  for (const auto& c : cases) {
    Replacement replacement;
    HostFile file;
    std::string why;
    const bool begun = beginReplacementAt(c.path, replacement, file, why);
    ASSERT_EQ(begun, c.written != nullptr) << c.path << ": " << why;
    if (!begun) {
      // The reason may be in the system's own words, which vary with its language, so it need only
      // be there.
      EXPECT_FALSE(why.empty()) << c.path;
      continue;
    }
    ASSERT_EQ(writeBlock(file, c.path, std::string_view(c.path).size()), kNoError) << c.path;
    // Finishing flushes and closes the file before moving it over the target, so no closeFile
    // follows.
    EXPECT_EQ(finishReplacement(file, replacement), kNoError) << c.path;
    EXPECT_EQ(dir.read(c.written), c.path);
  }
  // A leftover from the first row would begin with ".new.html." and show as an extra entry.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"new.html", "sub"})) << "no new file left";
}

}  // namespace
}  // namespace quorlin
