/*
 * Checks the reported current directory against the standard library's name for a scratch
 * directory.
 */
#include "textio/current_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scratch_dir.h"

namespace quorlin {
namespace {

TEST(CurrentDirectory, IsNamedAsTheHostSpellsIt) {
  const testing::ScratchDir here(/*enter=*/true);
  // Canonical, because getcwd gives a name free of symbolic links.
  std::filesystem::path expected = std::filesystem::canonical(here.path());
  EXPECT_EQ(currentDirectoryName(), expected.make_preferred().string());
}

}  // namespace
}  // namespace quorlin
