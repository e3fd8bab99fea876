// File > New Public Key: the warning and its answers, the name box, the
// generation, and the pair of files it leaves, or leaves alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "cp437/cp437.h"
#include "dos/random_source.h"
#include "keys/data/key_derivation.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"
#include "keys/new_public_key_command.h"
#include "tests/support/key_text.h"
#include "tests/support/program_test.h"
#include "tests/support/screen_cells.h"

namespace vsx {
namespace {

using testing::CellText;
using testing::ProgramTest;

// Digit lines of four instead of the 32 that a generated file holds, so no run of the command
// could write these bytes and a comparison tells the old file from a new one.
constexpr char kOldPersonalData[] = "Old\r\n0101\r\n1010\r\n";
constexpr char kOldPrivateKey[] = "old private key";

// The two files lie in different folders: the private key, vsx.dat, directly in the drive's root,
// and pdata.dat in vsx10 below it. That is why the tests list both folders, and why one file can
// be blocked while the other's folder stays writable.
class NewPublicKeyTest : public ProgramTest {
 protected:
  std::string PersonalData() const { return Host(kPersonalDataPath); }
  std::string PrivateKey() const { return Host(kPrivateKeyPath); }
  // The private key gets mode 0400, which is also what the command leaves on a new one. A run over
  // this pair thus shows that a read-only private key is replaced, whereas a read-only personal
  // data file stops the command.
  void WriteOldPair() {
    WriteFile(PersonalData(), kOldPersonalData);
    WriteFile(PrivateKey(), kOldPrivateKey);
    ASSERT_EQ(chmod(PrivateKey().c_str(), 0400), 0);
  }
  // The exact listings matter as much as the bytes: a temporary file left behind in either folder
  // would show up as an extra name.
  void ExpectOldPair() const {
    EXPECT_EQ(ReadFile(PersonalData()), kOldPersonalData);
    EXPECT_EQ(ReadFile(PrivateKey()), kOldPrivateKey);
    EXPECT_EQ(Listing(driveC), (std::vector<std::string>{"vsx.dat", "vsx10"}));
    EXPECT_EQ(Listing(driveC + "/vsx10"), std::vector<std::string>{"pdata.dat"});
  }
  // The first presented frame that shows `utf8` on `row`.
  const Screen* FrameWith(std::string_view utf8, int row) const {
    for (const ScriptedBackend::Frame& frame : script.Frames()) {
      if (RowText(frame.screen, row).find(utf8) != std::string::npos) return &frame.screen;
    }
    // Null when no frame showed the text, so callers assert before they use the result. Otherwise
    // it points into the script's recorded frames and is good only as long as those are kept.
    return nullptr;
  }
  // Runs the command through to the end with `name` typed.
  void Generate(const std::string& name) {
    // All input is queued before the command starts: the y answers the warning, the line fills the
    // name box.
    script.PushKey('y');
    script.PushLine(name);
    const std::optional<int> stop = Run(NewPublicKeyCommand);
    // A value here is the code the program stopped with; none means that the command returned
    // normally. The assertion leaves only this helper, so a calling test still runs its own checks
    // after a failure.
    ASSERT_FALSE(stop.has_value()) << LastErrorLine();
  }
};

TEST_F(NewPublicKeyTest, WarningBoxOverTheMainScreen) {
  // With no key queued, the command runs until it asks for the answer and the script throws there.
  // That leaves the warning box on the screen to be read.
  EXPECT_THROW(Run(NewPublicKeyCommand), ScriptExhausted);
  const std::vector<std::string> rows = {
      "╔═════ Generate New Public Key ═══════╗", "║ This function will generate a new   ║",
      "║ personal public key.  Your old key  ║", "║ will be deleted, and you will no    ║",
      "║ longer be able to decode files that ║", "║ were encoded to you under the old   ║",
      "║ key.  Press Y to continue or N to   ║", "║ cancel.       (Y/N)                 ║",
      "╚═════════════════════════════════════╝"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(TextAt(20, 10 + i, 39), rows[i]) << "row " << 10 + i;
  // White on red at two opposite corners: the box starts at column 20, row 10, and is 39 wide and
  // 9 high, so its last cell is column 58, row 18.
  EXPECT_EQ(AttrAt(20, 10), 0x4F);
  EXPECT_EQ(AttrAt(58, 18), 0x4F);
  EXPECT_NE(TextAt(4, 6).find("VSX : Personal Information"), std::string::npos);
}

TEST_F(NewPublicKeyTest, OnlyYGoesOnAndEveryOtherAnswerLeavesBothFiles) {
  WriteOldPair();
  // The Down arrow is the one answer of two codes. The command takes the leading 0 as a no and
  // never reads the scan code.
  const std::vector<std::vector<int>> cancels = {{'N'},       {'n'},          {kKeyEsc},
                                                 {kKeyEnter}, {0, kScanDown}, {'x'}};
  for (const std::vector<int>& answer : cancels) {
    SCOPED_TRACE(answer[0]);
    for (const int key : answer) script.PushKey(key);
    EXPECT_EQ(Run(NewPublicKeyCommand), std::nullopt);
    EXPECT_EQ(script.PendingKeys(), answer.size() - 1);  // an arrow's scan code is left
    while (script.PendingKeys() > 0) ReadKey();
    ExpectOldPair();
    EXPECT_NE(TextAt(4, 6).find("VSX : Personal Information"), std::string::npos);
  }
  for (const int yes : {'y', 'Y'}) {
    // Put back for each answer, since after the first pass the name would already be "New" and the
    // second could pass without writing anything.
    WriteOldPair();
    script.PushKey(yes);
    script.PushLine("New");
    EXPECT_EQ(Run(NewPublicKeyCommand), std::nullopt) << LastErrorLine();
    EXPECT_EQ(ReadPersonalDataLines(Resolve(kPersonalDataPath))[0], "New") << yes;
  }
}

TEST_F(NewPublicKeyTest, NameBoxAndTheBlinkingNoticeDuringGeneration) {
  Generate("Ada Lovelace");
  // The notice is gone once the command has returned to the main screen, so it is looked for in
  // the frames presented along the way.
  const Screen* screen = FrameWith("Generating New Public Key... please wait", 10);
  ASSERT_NE(screen, nullptr);
  const std::vector<std::string> rows = {"╔═════════════ New Personal Data ══════════════╗",
                                         "║ New User Name:  Ada Lovelace                 ║",
                                         "║ Generating New Public Key... please wait     ║",
                                         "╚══════════════════════════════════════════════╝"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(CellText(*screen, 10, 8 + i, 48), rows[i]) << "row " << 8 + i;
  EXPECT_EQ(screen->At(10, 8).attr, 0x1E);
  EXPECT_EQ(screen->At(28, 9).attr, 0x1E);   // the typed name
  // Column 28 is where the name begins: the label starts at column 12, is 14 characters long and
  // has two spaces after it.
  EXPECT_EQ(screen->At(12, 10).attr, 0x9F);  // blinking white on blue
  // The notice is 40 characters long from column 12, so this is its last cell, and the blinking
  // covers the whole text.
  EXPECT_EQ(screen->At(51, 10).attr, 0x9F);
}

TEST_F(NewPublicKeyTest, WritesANewPairThatFitsTogetherAndShowsIt) {
  WriteOldPair();
  Generate("Ada");
  const std::string pdata = ReadFile(PersonalData());
  // The name, then the key's 64 digits in two lines of 32, each line ended by CR LF: 73 bytes.
  // With a name of three letters the halves start at 5 and 39, and the line ends between and after
  // them are at 37 and 71.
  ASSERT_EQ(pdata.size(), 3u + 2 + 32 + 2 + 32 + 2);
  EXPECT_EQ(pdata.substr(0, 5), "Ada\r\n");
  EXPECT_EQ(pdata.substr(37, 2), "\r\n");
  EXPECT_EQ(pdata.substr(71), "\r\n");
  const SenderData sender = ReadSenderData(Resolve(kPersonalDataPath));
  for (const std::uint8_t bit : sender.publicKey) EXPECT_LE(bit, 1);

  const std::string privateKey = ReadFile(PrivateKey());
  EXPECT_EQ(privateKey.size(), 108u);
  // The private key file holds nothing of its own: it can be rebuilt byte for byte from the public
  // key. Undoing the derivation below checks the same bond from the other side, through the file
  // reader.
  EXPECT_EQ(privateKey, PrivateKeyFileBytes(DerivePrivateKey(sender.publicKey)));
  struct stat st {};
  ASSERT_EQ(stat(PrivateKey().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission and
  // set-id bits.
  EXPECT_EQ(st.st_mode & 07777, 0400u);
  EXPECT_EQ(UndoKeyDerivation(ReadPrivateKeyFile(Resolve(kPrivateKeyPath))), sender.publicKey);
  EXPECT_EQ(Listing(driveC), (std::vector<std::string>{"vsx.dat", "vsx10"}));
  EXPECT_EQ(Listing(driveC + "/vsx10"), std::vector<std::string>{"pdata.dat"});

  // The main screen shows the new pair.
  EXPECT_EQ(TextAt(20, 7, 3), "Ada");
  EXPECT_EQ(TextAt(20, 8, 32), pdata.substr(5, 32));
  EXPECT_EQ(TextAt(20, 9, 32), pdata.substr(39, 32));
}

// The bound grows with the digit, from 43 for the first to 232 for the last, so the generation
// slows down as it goes. The draws are random here, hence only limits are checked; the fixed
// digits below pin the exact values.
TEST_F(NewPublicKeyTest, OnePauseBeforeEachDigitWithinItsBound) {
  Generate("Ann");
  const std::vector<int>& delays = script.Delays();
  ASSERT_EQ(delays.size(), 64u);
  int total = 0;
  for (int i = 1; i <= 64; ++i) {
    EXPECT_GE(delays[i - 1], 0);
    EXPECT_LE(delays[i - 1], 40 + 3 * i) << "digit " << i;
    total += delays[i - 1];
  }
  EXPECT_GT(total, 0);  // not a source that always gives 0
  EXPECT_EQ(ReadPersonalDataLines(Resolve(kPersonalDataPath))[0], "Ann");
}

// The pair that fixed digits give, byte for byte, against the golden files
// worked out apart from the program (tests/fixtures/golden).
TEST_F(NewPublicKeyTest, FixedDigitsGiveTheGoldenPairAndTheirPauses) {
  for (const char* person : {"ann", "bob"}) {
    SCOPED_TRACE(person);
    const std::string folder = std::string("golden/") + person + "/";
    const std::string personalData = ReadFile(testing::FixturePath(folder + "pdata.dat"));
    const std::string privateKey = ReadFile(testing::FixturePath(folder + "vsx.dat"));
    const std::size_t nameEnd = personalData.find("\r\n");
    ASSERT_NE(nameEnd, std::string::npos);
    const std::string name = personalData.substr(0, nameEnd);
    // The second half starts 36 past the end of the name: 2 for its CR LF, 32 digits and 2 more
    // for theirs.
    const std::string digits =
        personalData.substr(nameEnd + 2, 32) + personalData.substr(nameEnd + 36, 32);
    // Digit i is the i-th golden digit; each pause is its bound, the longest
    // the draw allows.
    std::size_t next = 0;
    // A draw below 2 is a digit and any other bound belongs to a pause, so only digits move next
    // on. The first pause gets 43 from a bound of 44. A 65th digit would make at() throw instead
    // of reading past the end. The source is set anew for each person because it refers to this
    // pass's digits and counter.
    UseRandomSource([&](int bound) {
      if (bound == 2) return digits.at(next++) - '0';
      return bound - 1;
    });
    // Drops the pauses of the person before; otherwise the second comparison would see 128 of
    // them.
    script.ClearRecords();
    Generate(name);
    EXPECT_EQ(next, 64u);
    EXPECT_EQ(ReadFile(PersonalData()), personalData);
    EXPECT_EQ(ReadFile(PrivateKey()), privateKey);
    std::vector<int> pauses;
    for (int i = 1; i <= 64; ++i) pauses.push_back(40 + 3 * i);
    EXPECT_EQ(script.Delays(), pauses);
  }
}

// The name is the same both times, so a difference between the files can only come from the key
// digits.
TEST_F(NewPublicKeyTest, EachRunMakesAnotherKey) {
  Generate("A");
  const std::string first = ReadFile(PersonalData());
  Generate("A");
  // Two equal keys of 64 random digits would come once in 2^64 runs.
  EXPECT_NE(ReadFile(PersonalData()), first);
}

// Every target is checked before either file takes its name, so whichever
// of the two cannot be replaced, the old pair stays whole.
TEST_F(NewPublicKeyTest, ATargetThatCannotBeReplacedLeavesTheOldPairWhole) {
  struct Case {
    const char* what;
    std::string target;
    // Called with the target's path after the old file there is gone, to put something in its
    // place that the command must not replace.
    std::function<void(const std::string&)> plant;
  };
  const auto folder = [](const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    // The inner folder keeps the planted one from being empty, so neither a rename over it nor
    // rmdir could make it disappear.
    ASSERT_EQ(mkdir((path + "/inside").c_str(), 0700), 0);
  };
  const Case cases[] = {
      {"the private key file a folder", PrivateKey(), folder},
      {"the personal data file a folder", PersonalData(), folder},
      {"the personal data file a pipe", PersonalData(),
       [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      // No write permission for anyone protects it from every user.
      {"the personal data file read-only", PersonalData(),
       [](const std::string& path) {
         // The bytes go in first, because the mode set next would keep an ordinary user from
         // writing them.
         WriteFile(path, kOldPersonalData);
         ASSERT_EQ(chmod(path.c_str(), 0444), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOldPair();
    // The partner of the blocked file. It could be replaced without trouble, so its unchanged
    // bytes show that the command did not swap one half of the pair and then fail on the other.
    const std::string kept = c.target == PrivateKey() ? PersonalData() : PrivateKey();
    const std::string keptBytes = ReadFile(kept);
    // mkdir and mkfifo fail on a name that exists, so the old file has to go first.
    ASSERT_EQ(unlink(c.target.c_str()), 0);
    c.plant(c.target);
    script.PushKey('Y');
    script.PushLine("New");
    EXPECT_EQ(Run(NewPublicKeyCommand), std::optional<int>(5));
    EXPECT_EQ(ReadFile(kept), keptBytes);
    EXPECT_EQ(Listing(driveC), (std::vector<std::string>{"vsx.dat", "vsx10"}));
    EXPECT_EQ(Listing(driveC + "/vsx10"), std::vector<std::string>{"pdata.dat"});
    // Takes the folder with its contents as well as a pipe or file, so that the next pass can
    // write its old pair under this name again.
    std::filesystem::remove_all(c.target);
  }
}

// A rewrite keeps the permission bits the user gave the personal data file.
TEST_F(NewPublicKeyTest, TheNewPersonalDataFileKeepsTheOldOnesMode) {
  WriteOldPair();
  // With the usual umask of 022 a newly created file would get 0644 or less for others, not this
  // exact mode, so 0640 after the run has to come from the old file.
  ASSERT_EQ(chmod(PersonalData().c_str(), 0640), 0);
  Generate("New");
  struct stat st {};
  ASSERT_EQ(stat(PersonalData().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The private key's own folder is still there, so that file could be written; the empty listing
// shows that it is not left behind alone without its personal data. The rmdir needs an empty
// folder, which is why no old pair is written first.
TEST_F(NewPublicKeyTest, WithoutTheFolderNothingIsWritten) {
  ASSERT_EQ(rmdir((driveC + "/vsx10").c_str()), 0);
  script.PushKey('Y');
  script.PushLine("New");
  EXPECT_EQ(Run(NewPublicKeyCommand), std::optional<int>(3));
  EXPECT_EQ(Listing(driveC), std::vector<std::string>{});
}

}  // namespace
}  // namespace vsx
