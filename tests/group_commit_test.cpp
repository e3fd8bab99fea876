// Naming many files together: every output named and every source erased
// as for one file alone, across folders, with each entry's own failure or
// refusal kept to it.
#include "dos/group_commit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "dos/resolved_path.h"
#include "tests/support/temp_folder.h"

namespace vsx {
namespace {

class GroupCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testing::NewTempFolder("vsx-group");
    ASSERT_FALSE(root.empty());
    for (const char* folder : {"/one", "/two"}) {
      ASSERT_EQ(mkdir((root + folder).c_str(), 0700), 0);
    }
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::string Path(const std::string& name) const { return root + "/" + name; }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // An output of `bytes` for `name`, made from `source` when given, which
  // is erased after unless told to keep it.
  CommitEntry Entry(const std::string& name, const std::string& bytes,
                    const std::string& source = "", bool erase = true) const {
    OutputFile out = OutputFile::Create(Resolve(Path(name)));
    out.Write(bytes);
    CommitEntry entry = CompleteForGroup(std::move(out), NameRule::kNew);
    if (source.empty()) return entry;
    const ResolvedPath sourcePath = Resolve(Path(source));
    InputFile read = InputFile::Open(sourcePath);
    const std::int64_t length = read.Length();
    entry.ReadFrom(std::move(read), length);
    if (erase) entry.eraseName = sourcePath;
    return entry;
  }

  std::string root;
};

TEST_F(GroupCommitTest, NamesEveryOutputThenErasesOnlyTheSourcesThatWereRead) {
  for (const char* source : {"one/a.VSX", "one/b.VSX", "two/c.VSX"}) Write(Path(source), "old");
  std::vector<CommitEntry> entries;
  entries.push_back(Entry("one/a.txt", "alpha", "one/a.VSX"));
  entries.push_back(Entry("one/b.txt", "beta", "one/b.VSX"));
  entries.push_back(Entry("two/c.txt", "gamma", "two/c.VSX"));
  entries.push_back(Entry("two/d.VSX", "delta"));
  // Another file takes b.VSX's name after it was read: it is not the one
  // that was decrypted, so it stays.
  ASSERT_EQ(unlink(Path("one/b.VSX").c_str()), 0);
  Write(Path("one/b.VSX"), "someone else's");

  CommitTogether(entries);

  for (const CommitEntry& entry : entries) {
    EXPECT_FALSE(entry.failure) << entry.output.Path();
    EXPECT_FALSE(entry.taken) << entry.output.Path();
  }
  EXPECT_EQ(Read(Path("one/a.txt")), "alpha");
  EXPECT_EQ(Read(Path("one/b.txt")), "beta");
  EXPECT_EQ(Read(Path("two/c.txt")), "gamma");
  EXPECT_EQ(Read(Path("two/d.VSX")), "delta");
  EXPECT_FALSE(std::filesystem::exists(Path("one/a.VSX")));
  EXPECT_EQ(Read(Path("one/b.VSX")), "someone else's");
  EXPECT_FALSE(std::filesystem::exists(Path("two/c.VSX")));
  // Nothing else: no work file is left in either folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("one")), {}), 3);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("two")), {}), 2);
}

TEST_F(GroupCommitTest, ANameTakenMeanwhileStopsOnlyItsOwnEntry) {
  Write(Path("one/a.VSX"), "old a");
  Write(Path("one/b.VSX"), "old b");
  std::vector<CommitEntry> entries;
  entries.push_back(Entry("one/a.txt", "alpha", "one/a.VSX"));
  entries.push_back(Entry("one/b.txt", "beta", "one/b.VSX"));
  entries.push_back(Entry("one/c.txt", "gamma"));
  entries[1].refuseIfTaken = true;
  Write(Path("one/a.txt"), "taken");
  Write(Path("one/b.txt"), "taken too");

  CommitTogether(entries);

  // Without the refusal a taken name is the run-time error of naming the
  // file; with it, a refusal. Either way nothing of theirs is named or
  // erased, and the third is done.
  ASSERT_TRUE(entries[0].failure);
  EXPECT_EQ(entries[0].failure->code, 5);
  EXPECT_FALSE(entries[1].failure);
  EXPECT_TRUE(entries[1].taken);
  EXPECT_FALSE(entries[2].failure || entries[2].taken);
  EXPECT_EQ(Read(Path("one/a.txt")), "taken");
  EXPECT_EQ(Read(Path("one/b.txt")), "taken too");
  EXPECT_EQ(Read(Path("one/a.VSX")), "old a");
  EXPECT_EQ(Read(Path("one/b.VSX")), "old b");
  EXPECT_EQ(Read(Path("one/c.txt")), "gamma");
}

// A file written to after its last read, while its output waits for the
// group's sync, fails only its own entry: nothing named, nothing erased.
TEST_F(GroupCommitTest, AFileThatChangedAfterItWasReadFailsOnlyItsOwnEntry) {
  for (const char* source : {"one/a.VSX", "one/b.txt", "one/c.VSX"}) Write(Path(source), "old");
  std::vector<CommitEntry> entries;
  entries.push_back(Entry("one/a.txt", "alpha", "one/a.VSX"));
  entries.push_back(Entry("one/b.VSX", "beta", "one/b.txt", false));
  entries.push_back(Entry("one/c.txt", "gamma", "one/c.VSX"));
  std::ofstream(Path("one/a.VSX"), std::ios::app) << "+";
  std::filesystem::resize_file(Path("one/b.txt"), 1);

  CommitTogether(entries);

  for (std::size_t i : {0, 1}) {
    ASSERT_TRUE(entries[i].failure) << i;
    EXPECT_EQ(entries[i].failure->code, 100);
  }
  EXPECT_FALSE(entries[2].failure || entries[2].taken);
  EXPECT_EQ(Read(Path("one/a.VSX")), "old+");
  EXPECT_EQ(Read(Path("one/b.txt")), "o");
  EXPECT_EQ(Read(Path("one/c.txt")), "gamma");
  EXPECT_FALSE(std::filesystem::exists(Path("one/c.VSX")));
  // Neither output was named, and no work file is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("one")), {}), 3);
}

}  // namespace
}  // namespace vsx
