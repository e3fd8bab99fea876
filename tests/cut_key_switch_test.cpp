// The start after a new key pair was cut between its two renames: the file
// still under its work name completes the pair, and nothing else is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/host_file.h"
#include "keys/bits/key_bits.h"
#include "keys/data/key_derivation.h"
#include "keys/data/key_pair.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

// Since i * 7 leaves the same remainder by 3 as i, a cell is 1 where (i + seed) % 3 is 0. Seed 0
// sets cells 0, 3, 6, seed 1 sets 2, 5, 8 and seed 2 sets 1, 4, 7, so the three keys share no set
// cell. Seed 3 would give the key of seed 0 again.
KeyBits Key(int seed) {
  KeyBits key;
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed)) % 3 == 0);
  }
  return key;
}

// The files as New Public Key writes them.
std::string PersonalBytes(const std::string& name, const KeyBits& key) {
  const std::string digits = KeyDigits(key);
  return name + "\r\n" + digits.substr(0, 32) + "\r\n" + digits.substr(32) + "\r\n";
}
std::string PrivateBytes(const KeyBits& key) {
  return PrivateKeyFileBytes(DerivePrivateKey(key));
}

// Both halves of a pair come from the same seed: 0 for the old pair, 1 for the new one. Seed 2 is
// left for the third key, which fits neither.
const std::string kOldPersonal = PersonalBytes("Old", Key(0));
const std::string kOldPrivate = PrivateBytes(Key(0));
const std::string kNewPersonal = PersonalBytes("New", Key(1));
const std::string kNewPrivate = PrivateBytes(Key(1));

// The staged lists hold file contents, not names; the names are made while a case is set up. An
// empty optional means that the file is absent, before the call or after it.
struct CutCase {
  const char* intent;
  std::optional<std::string> personal;  // c:\vsx10\pdata.dat, if there
  std::optional<std::string> key;       // c:\vsx.dat, if there
  std::vector<std::string> stagedInRoot;
  std::vector<std::string> stagedInData;
  std::optional<std::string> wantPersonal;
  std::optional<std::string> wantKey;
};

class CutKeySwitchTest : public ProgramTest {
 protected:
  void Put(const std::string& folder, const std::string& name,
           const std::optional<std::string>& bytes) {
    if (bytes) WriteFile(folder + "/" + name, *bytes);
  }
  // Work files are told by their names alone, so pdata.dat and vsx.dat stay out of the count.
  static std::size_t WorkFiles(const std::string& folder) {
    std::size_t count = 0;
    for (const std::string& name : Listing(folder)) count += IsWorkName(name) ? 1 : 0;
    return count;
  }
  // A missing file gives nullopt and an empty file gives an empty string, so the comparisons below
  // can tell the two apart.
  std::optional<std::string> Get(const std::string& hostPath) {
    if (access(hostPath.c_str(), F_OK) != 0) return std::nullopt;
    return ReadFile(hostPath);
  }
};

TEST_F(CutKeySwitchTest, TheStagedFileCompletesTheNewPairAndNothingElseChanges) {
  // Each row is the disk before the call and the two final files after it. The file cut short
  // lacks just its last CR LF: all its key digits are there, and it must still be refused.
  const std::vector<CutCase> cases = {
      {"new private key in place, the new personal data still staged",
       kOldPersonal,
       kNewPrivate,
       {},
       {kNewPersonal},
       kNewPersonal,
       kNewPrivate},
      {"new personal data in place, the new private key still staged",
       kNewPersonal,
       kOldPrivate,
       {kNewPrivate},
       {},
       kNewPersonal,
       kNewPrivate},
      {"first pair: only the private key in place",
       std::nullopt,
       kNewPrivate,
       {},
       {kNewPersonal},
       kNewPersonal,
       kNewPrivate},
      {"first pair: only the personal data in place",
       kNewPersonal,
       std::nullopt,
       {kNewPrivate},
       {},
       kNewPersonal,
       kNewPrivate},
      {"the right one among other work files",
       kOldPersonal,
       kNewPrivate,
       {"x"},
       {"Someone\r\n", kOldPersonal, kNewPersonal},
       kNewPersonal,
       kNewPrivate},
      // A pair that belongs together is never changed, whatever is staged.
      {"a whole pair with a staged pair beside it",
       kOldPersonal,
       kOldPrivate,
       {kNewPrivate},
       {kNewPersonal},
       kOldPersonal,
       kOldPrivate},
      // Nothing is derived anew: a mismatch that no staged file completes stays.
      {"a mismatch with nothing staged",
       kOldPersonal,
       kNewPrivate,
       {},
       {},
       kOldPersonal,
       kNewPrivate},
      {"a staged personal data file of a third key",
       kOldPersonal,
       kNewPrivate,
       {},
       {PersonalBytes("Third", Key(2))},
       kOldPersonal,
       kNewPrivate},
      {"a staged personal data file cut short",
       kOldPersonal,
       kNewPrivate,
       {},
       {kNewPersonal.substr(0, kNewPersonal.size() - 2)},
       kOldPersonal,
       kNewPrivate},
      {"a staged private key of a third key",
       kNewPersonal,
       kOldPrivate,
       {PrivateBytes(Key(2))},
       {},
       kNewPersonal,
       kOldPrivate},
      {"neither file in place",
       std::nullopt,
       std::nullopt,
       {kNewPrivate},
       {kNewPersonal},
       std::nullopt,
       std::nullopt},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.intent);
    const std::string root = Host("c:\\");
    const std::string data = Host("c:\\vsx10");
    // Every case starts from an empty drive. With the data folder gone, create_directories has
    // something to make and returns true, which the next line insists on.
    std::filesystem::remove_all(root);
    ASSERT_TRUE(std::filesystem::create_directories(data));
    Put(data, "pdata.dat", c.personal);
    Put(root, "vsx.dat", c.key);
    // NewWorkName is asked once per file. Names must differ within a folder, or one staged file
    // would overwrite another.
    for (const std::string& bytes : c.stagedInRoot) Put(root, NewWorkName(), bytes);
    for (const std::string& bytes : c.stagedInData) Put(data, NewWorkName(), bytes);
    const std::size_t stagedBefore = WorkFiles(root) + WorkFiles(data);

    FinishCutKeyPairSwitch();

    EXPECT_EQ(Get(data + "/pdata.dat"), c.wantPersonal);
    EXPECT_EQ(Get(root + "/vsx.dat"), c.wantKey);
    // A staged file is named, never copied, and no other goes (the sweep
    // after this removes them).
    const bool named = c.wantPersonal != c.personal || c.wantKey != c.key;
    // At most one work file may go, the one renamed into place. The case with other work files
    // starts with 1 + 3 and must end with 3; the whole pair with a staged pair beside it keeps
    // both.
    EXPECT_EQ(WorkFiles(root) + WorkFiles(data), stagedBefore - (named ? 1 : 0));
  }
}

}  // namespace
}  // namespace vsx
