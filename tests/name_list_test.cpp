// The names of a --files0-from list as the list gives them: whole where a
// NUL falls on, just before or just after a block the list is read in, and
// a name too long for any path given alone by its start and length, with
// the names after it, while bytes that are no list end it.
#include "cli/files/name_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dos/run_time_error.h"
#include "tests/support/temp_folder.h"

namespace vsx {
namespace {

class NameListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::NewTempFolder("vsx-names");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The list file of `bytes`.
  std::string ListOf(const std::string& bytes) const {
    const std::string path = root_ + "/list";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string root_;
};

// A name read from a list: as shown, and the length of a name too long.
struct Read {
  std::string shown;
  std::optional<std::size_t> tooLong;
  bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out) {
  *out << read.shown.size() << " bytes '" << read.shown.substr(0, 16) << "'";
  if (read.tooLong) *out << " too long, " << *read.tooLong;
}

std::vector<Read> ReadAll(NameList& list) {
  std::vector<Read> names;
  while (const std::optional<FileArgument> next = list.Next({})) {
    names.push_back({next->shown, next->tooLong});
  }
  return names;
}

// Names that end (their NUL) at each of `nuls`, offsets into the list in
// rising order, with names of some 100 bytes between them; each name is
// told apart by its number.
std::vector<std::string> NamesEndingAt(const std::vector<std::size_t>& nuls) {
  std::vector<std::string> names;
  std::size_t at = 0;
  for (const std::size_t nul : nuls) {
    while (nul - at > 200) {
      std::string name = std::to_string(names.size()) + "-";
      name.resize(100, 'n');
      at += name.size() + 1;
      names.push_back(std::move(name));
    }
    std::string name = std::to_string(names.size()) + "-";
    name.resize(nul - at, 'e');
    at = nul + 1;
    names.push_back(std::move(name));
  }
  return names;
}

TEST_F(NameListTest, ANulOnBesideOrJustAfterEachBlockEndsItsNameThere) {
  constexpr std::size_t kBlock = NameList::kListBlock;
  for (const int shift : {-2, -1, 0, 1}) {
    std::vector<std::size_t> nuls;
    for (std::size_t block = 1; block <= 3; ++block) {
      nuls.push_back(block * kBlock + static_cast<std::size_t>(shift));
    }
    const std::vector<std::string> names = NamesEndingAt(nuls);
    std::string bytes;
    std::vector<Read> wanted;
    for (const std::string& name : names) {
      bytes += name + '\0';
      wanted.push_back({name, std::nullopt});
    }
    // And a last name with no NUL after it.
    bytes += "last";
    wanted.push_back({"last", std::nullopt});
    ASSERT_EQ(bytes[nuls[1]], '\0');
    NameList list(ListOf(bytes));
    EXPECT_EQ(ReadAll(list), wanted) << "NULs " << shift << " from each block's end";
    EXPECT_FALSE(list.Failure());
  }
}

TEST_F(NameListTest, ANameTooLongForAnyPathIsGivenAloneAndTheListGoesOn) {
  const std::string start(64, 'a');
  const auto longName = [](std::size_t bytes) { return std::string(bytes, 'a'); };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Read> wanted;
  };
  const std::vector<Case> cases = {
      {"128 KiB between two names",
       "e.txt" + std::string(1, '\0') + longName(131072) + '\0' + "g.txt" + '\0',
       {{"e.txt", {}}, {start, 131072}, {"g.txt", {}}}},
      {"one byte short of 64 KiB: held, for the file layer to refuse",
       longName(65535) + '\0' + "g.txt",
       {{longName(65535), {}}, {"g.txt", {}}}},
      {"64 KiB exactly", longName(65536) + '\0' + "g.txt", {{start, 65536}, {"g.txt", {}}}},
      {"its NUL the last byte of a block",
       "e.txt" + std::string(1, '\0') + longName(2 * NameList::kListBlock - 7) + '\0' + "g.txt",
       {{"e.txt", {}}, {start, 2 * NameList::kListBlock - 7}, {"g.txt", {}}}},
      {"the last name, with no NUL",
       "e.txt" + std::string(1, '\0') + longName(200000),
       {{"e.txt", {}}, {start, 200000}}},
      {"every name too long",
       longName(300000) + '\0' + longName(70000) + '\0' + longName(500000) + '\0',
       {{start, 300000}, {start, 70000}, {start, 500000}}},
  };
  for (const Case& c : cases) {
    NameList list(ListOf(c.bytes));
    EXPECT_EQ(ReadAll(list), c.wanted) << c.what;
    EXPECT_FALSE(list.Failure()) << c.what;
  }
}

TEST_F(NameListTest, BytesWithNoNulForAMebibyteAreNoListAndEndIt) {
  NameList list(ListOf("e.txt" + std::string(1, '\0') + std::string(3 << 20, 'a') + '\0' + "g"));
  EXPECT_EQ(ReadAll(list), (std::vector<Read>{{"e.txt", {}}}));
  ASSERT_TRUE(list.Failure());
  EXPECT_EQ(list.Failure()->code, kDosPathNotFound);
}

}  // namespace
}  // namespace vsx
