// The encrypt and decrypt cores on their own, as the command line calls
// them: no console, every decision passed in. What the menus show around
// them is in the command tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "crypt/core/decrypt_core.h"
#include "crypt/core/encrypt_core.h"
#include "dos/file_operations.h"
#include "dos/random_source.h"
#include "keys/data/key_pair.h"
#include "keys/data/private_key_file.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;
using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;

const std::string kOwnDigits = "1011001110001111000011111000001111110000000111111100000000111111";
// Differs in the last digit only.
const std::string kOtherDigits = "1011001110001111000011111000001111110000000111111100000000111110";

class CryptCoresTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::size_t next = 0;
    UseRandomSource([next](int) mutable { return kOwnDigits.at(next++) - '0'; });
    MakeNewKeyPair("Ann");
  }

  // Reports every byte: `due` always says yes.
  BodyProgress Every(Reports& reports) {
    return {[] { return true; },
            [&reports](std::int64_t done, std::int64_t total) {
              reports.push_back({done, total});
            }};
  }
  BodyProgress LastOnly(Reports& reports) {
    return {{}, [&reports](std::int64_t done, std::int64_t total) {
              reports.push_back({done, total});
            }};
  }

  const EncryptRecipient own{"Ann", kOwnDigits};
};

TEST_F(CryptCoresTest, AFileEncryptsAndDecryptsBackWithItsProgress) {
  WriteFile(Host("letter.txt"), "abc");
  Reports reports;
  ASSERT_EQ(EncryptFile("letter.txt", own, Every(reports)), EncryptResult::kDone);
  EXPECT_EQ(reports, (Reports{{1, 3}, {2, 3}, {3, 3}, {3, 3}}));
  EXPECT_EQ(ReadFile(Host("letter.txt")), "abc");
  ASSERT_TRUE(Exists(Host("letter.VSX")));

  // The plain file is still there: without leave to replace it nothing moves.
  const auto before = Snapshot();
  const DecryptOutcome refused = DecryptFile("letter.VSX", false, AfterDecryption::kEraseEncrypted);
  EXPECT_EQ(refused.result, DecryptResult::kNameInUse);
  EXPECT_EQ(refused.outputName, "letter.txt");
  EXPECT_EQ(Snapshot(), before);

  WriteFile(Host("letter.txt"), "old");
  reports.clear();
  const DecryptOutcome done =
      DecryptFile("letter.VSX", true, AfterDecryption::kEraseEncrypted, LastOnly(reports));
  EXPECT_EQ(done.result, DecryptResult::kDone);
  EXPECT_EQ(done.outputName, "letter.txt");
  EXPECT_EQ(ReadFile(Host("letter.txt")), "abc");
  EXPECT_EQ(reports, (Reports{{3, 3}}));
  EXPECT_EQ(Listing(workDir), std::vector<std::string>{"letter.txt"});
}

TEST_F(CryptCoresTest, BodiesOfSeveralBlocksComeBackWholeAndKeptWhenAsked) {
  std::string plain(2 * kBodyBlockSize + 12345, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 31 + i / 977);
  WriteFile(Host("big.dat"), plain);
  ASSERT_EQ(EncryptFile("big.dat", own), EncryptResult::kDone);
  EraseFile("big.dat");
  const std::string encrypted = ReadFile(Host("big.VSX"));

  Reports reports;
  const DecryptOutcome done =
      DecryptFile("big.VSX", false, AfterDecryption::kKeepEncrypted, LastOnly(reports));
  EXPECT_EQ(done.result, DecryptResult::kDone);
  EXPECT_EQ(ReadFile(Host("big.dat")), plain);
  EXPECT_EQ(ReadFile(Host("big.VSX")), encrypted);
  const auto size = static_cast<std::int64_t>(plain.size());
  EXPECT_EQ(reports, (Reports{{size, size}}));
}

TEST_F(CryptCoresTest, EncryptRefusalsLeaveEveryFileAsItWas) {
  WriteFile(Host("letter.txt"), "abc");
  WriteFile(Host("taken.txt"), "abc");
  WriteFile(Host("taken.VSX"), "someone else's");
  WriteFile(Host("old.VSX"), "x");
  struct Case {
    const char* source;
    EncryptRecipient recipient;
    EncryptResult result;
  };
  const Case cases[] = {
      {"old.VSX", own, EncryptResult::kAlreadyEncrypted},
      {"none", own, EncryptResult::kNoOpenFile},
      {"letter.txt", {"Bob", kOwnDigits.substr(1)}, EncryptResult::kBadRecipientKey},
      {"letter.txt", {"Bob", kOwnDigits.substr(1) + " "}, EncryptResult::kBadRecipientKey},
      {"letter.txt", {"Bo\x9b", kOwnDigits}, EncryptResult::kUnwritableName},
      {"taken.txt", own, EncryptResult::kNameInUse},
  };
  const auto before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + (" to " + c.recipient.userName));
    EXPECT_EQ(EncryptFile(c.source, c.recipient), c.result);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(CryptCoresTest, DecryptRefusalsLeaveEveryFileAsItWas) {
  WriteFile(Host("mine.txt"), "for me");
  WriteFile(Host("theirs.txt"), "for another");
  ASSERT_EQ(EncryptFile("mine.txt", own), EncryptResult::kDone);
  ASSERT_EQ(EncryptFile("theirs.txt", {"Bob", kOtherDigits}), EncryptResult::kDone);
  EraseFile("mine.txt");
  struct Case {
    const char* name;
    DecryptResult result;
  };
  const Case cases[] = {
      {"none", DecryptResult::kNoEncryptedFile},
      {"theirs.txt", DecryptResult::kNoEncryptedFile},
      {"theirs.VSX", DecryptResult::kKeysMismatch},
  };
  auto before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecryptFile(c.name, true, AfterDecryption::kEraseEncrypted).result, c.result);
    EXPECT_EQ(Snapshot(), before);
  }
  EraseFile(kPrivateKeyPath);
  before = Snapshot();
  EXPECT_EQ(DecryptFile("mine.VSX", true, AfterDecryption::kEraseEncrypted).result,
            DecryptResult::kNoPrivateKey);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace vsx
