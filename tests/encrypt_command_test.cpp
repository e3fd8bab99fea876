// Encrypt file to... through the scripted console: the screens, the file
// that results, the refusals and the failures, and that nothing but the new
// file ever appears.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "console/console.h"
#include "crypt/crypt_commands.h"
#include "crypt/format/body_transform.h"
#include "crypt/format/encrypted_header.h"
#include "state/working_file.h"
#include "tests/support/key_text.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::KeyOf;
using testing::ProgramTest;

// All three keys are 64 digits long. The sender's two halves differ, and the data file stores them
// on separate lines, so halves read in the wrong order would change the header.
const std::string kSenderKey = std::string(32, '1') + std::string(32, '0');
// Ann's key starts with 0 and reads differently backwards, so a reversed key shows. The refusal
// cases derive bad keys from it: cutting the first digit leaves 63, and putting a 2 in its place
// keeps 64 but breaks the digit rule.
const std::string kAnnKey = "0110" + std::string(56, '0') + "1011";
const std::string kBobKey = std::string(63, '1') + "0";

// The file the command must write, made from the format's own writer and
// the byte-at-a-time transform.
std::string ExpectedFile(const std::string& to, const std::string& toKey, const std::string& from,
                         const std::string& extension, const std::string& plain) {
  // The sender's key is fixed to the one WriteKeysAndBook stores, so this helper only fits runs
  // made with that personal data file. The recipient's name and key vary with the book entry
  // picked.
  EncryptedHeader header;
  header.recipientName = to;
  header.senderName = from;
  header.senderKey = KeyOf(kSenderKey);
  header.recipientKey = KeyOf(toKey);
  header.sourceExtension = extension;
  // A one-byte source gives a count of 1, an empty one 0, and anything from three bytes up gives
  // 3. The loop below therefore never indexes past the end of a short source.
  header.leadingCount = std::min<std::size_t>(plain.size(), 3);
  for (std::size_t i = 0; i < header.leadingCount; ++i) {
    header.leadingBytes[i] = static_cast<std::uint8_t>(plain[i]);
  }
  std::string out;
  WriteEncryptedHeader(out, header);
  // The body is keyed with the recipient's key, not the sender's. One object encodes the content
  // from first byte to last, so whatever position it keeps runs on through the whole body; a fresh
  // object partway would start that over.
  BodyTransform transform(KeyOf(toKey));
  for (const char c : plain) {
    // Going through uint8_t first keeps a byte such as 0x9b at 155; a plain char may be signed and
    // would hold it as a negative value.
    out.push_back(static_cast<char>(transform.Encode(static_cast<std::uint8_t>(c))));
  }
  return out;
}

// Bytes that differ from their neighbours, so that a byte out of place or
// a phase out of step shows.
std::string Varied(std::size_t length) {
  std::string bytes(length, '\0');
  // Neighbours differ by 1, or by 2 at each multiple of 251: index 250 holds 250 and index 251
  // holds 252. The extra step also stops the pattern from lining up with 64 KiB blocks: index 0
  // holds 0, while index 65536 holds 65536 + 261 = 65797, which is 5 as a byte.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i + i / 251);
  return bytes;
}

class EncryptCommandTest : public ProgramTest {
 protected:
  // The base set-up has to come first, because the lines after it build paths on driveC.
  void SetUp() override {
    ProgramTest::SetUp();
    WriteKeysAndBook();
    std::filesystem::create_directory(driveC + "/docs");
  }

  // The personal data file is three CRLF lines: the sender's name, then the key cut into two lines
  // of 32 digits. The book gets two records in picker order, so Enter alone picks Ann and one step
  // down picks Bob.
  void WriteKeysAndBook() {
    WriteFile(driveC + "/vsx10/pdata.dat",
              "Sam\r\n" + kSenderKey.substr(0, 32) + "\r\n" + kSenderKey.substr(32) + "\r\n");
    WriteBook({{"Ann", kAnnKey}, {"Bob", kBobKey}});
  }

  // A record is a name line followed by a key line. Keys go in unchecked, which lets the refusal
  // cases store malformed ones, and an empty list produces an empty book file.
  void WriteBook(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string book;
    for (const auto& [name, key] : records) book += name + "\r\n" + key + "\r\n";
    WriteFile(driveC + "/vsx10/records.dat", book);
  }

  // An empty result means the command returned normally; a number is the exit code with which it
  // ended the program.
  std::optional<int> Encrypt() { return Run(EncryptFileCommand); }
};

TEST_F(EncryptCommandTest, WritesTheEncryptedFileBesideTheUntouchedOriginal) {
  // The content mixes a line end, a long run of a byte above 127 and a closing NUL, so text-mode
  // handling or stopping at a zero byte would alter the result. It is 10 + 5000 + 1 = 5011 bytes
  // long.
  const std::string plain = "abcdefgh\r\n" + std::string(5000, '\x9b') + std::string(1, '\0');
  WriteFile(driveC + "/docs/letter.txt", plain);
  OpenWorking("c:\\docs\\letter.txt");
  script.PushExtended(kScanDown);  // the second record, Bob
  // Enter takes the highlighted record, Y confirms, and x dismisses the final box. The check for
  // no pending keys below proves that the command itself read that x.
  script.PushKeys({kKeyEnter, 'Y', 'x'});

  ASSERT_EQ(Encrypt(), std::nullopt);
  EXPECT_EQ(script.PendingKeys(), 0u);
  // The capital V sorts before the small t, hence this order. An exact listing also catches a
  // temporary file left in the folder.
  EXPECT_EQ(Listing(driveC + "/docs"), (std::vector<std::string>{"letter.VSX", "letter.txt"}));
  EXPECT_EQ(ReadFile(driveC + "/docs/letter.txt"), plain);
  const std::string written = ReadFile(driveC + "/docs/letter.VSX");
  EXPECT_EQ(written, ExpectedFile("Bob", kBobKey, "Sam", ".txt", plain));
  // Bob, Sam and .txt add 3, 3 and 4. The fixed 138 are seven separators, two key blocks of 64
  // cells and three leading bytes, so this file has 5011 + 148 = 5159 bytes.
  EXPECT_EQ(written.size(), plain.size() + 3 + 3 + 4 + 138);

  // On success the new file becomes the working file, and the main screen's statistics are then
  // read from its header: the recipient and the sender below come from there.
  EXPECT_EQ(WorkingFile.file.dos, "c:\\docs\\letter.VSX");
  EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kYes);
  EXPECT_EQ(WorkingFile.statisticsShown, 1);
  EXPECT_TRUE(MainScreenShown());
  EXPECT_EQ(TextAt(18, 15, 18), "c:\\docs\\letter.VSX");
  EXPECT_EQ(TextAt(18, 16, 3), "Yes");
  EXPECT_EQ(TextAt(18, 17, 3), "Bob");
  EXPECT_EQ(TextAt(18, 18, 3), "Sam");

  // The four nonzero tones line up with the four delays: 600 with 40, then 500, 600 and 700 with
  // 20 each. Both groups of tones close with a 0.
  std::vector<int> hertz;
  for (const auto& tone : script.Tones()) hertz.push_back(tone.hertz);
  EXPECT_EQ(hertz, (std::vector<int>{600, 0, 500, 600, 700, 0}));
  EXPECT_EQ(script.Delays(), (std::vector<int>{40, 20, 20, 20}));
}

// The whole screen at the last key: the box, its values in yellow, the
// messages in white, the final progress line.
TEST_F(EncryptCommandTest, DoneScreen) {
  WriteFile(driveC + "/docs/letter.txt", "abcdef");
  OpenWorking("c:\\docs\\letter.txt");
  // No key is scripted for the final box, so the command's attempt to read one throws and leaves
  // that box on the screen for the checks below.
  script.PushKeys({kKeyEnter, 'y'});
  EXPECT_THROW(Encrypt(), ScriptExhausted);
  EXPECT_EQ(TextAt(10, 5, 61), "╔══════ Encrypting File ════════════════════════════════════╗");
  // The checksum shown is the decimal codes of the first three bytes written side by side: a, b
  // and c give 97, 98 and 99. The other three bytes of the file do not enter it.
  EXPECT_EQ(TextAt(10, 10, 23), "║ CRC Checksum:  979899");
  EXPECT_EQ(TextAt(10, 14, 44), "║     Encrypted:  100.00%  Bytes:  6        ");
  EXPECT_EQ(TextAt(12, 15, 33), "--------->  FILE DONE ENCRYPTING.");
  ExpectScreenMatchesFixture("encrypt_done");
  // Named before "done" is shown.
  EXPECT_TRUE(Exists(driveC + "/docs/letter.VSX"));
}

TEST_F(EncryptCommandTest, ThreeByteFileShowsEveryStepOfTheProgress) {
  // With an interval of 0 the test expects a recorded frame for each byte encoded, which the count
  // of four lines below depends on.
  script.SetFrameInterval(0);
  WriteFile(workDir + "/abc.txt", "abc");
  OpenWorking("abc.txt");
  script.PushKeys({kKeyEnter, 'Y', kKeyEnter});
  ASSERT_EQ(Encrypt(), std::nullopt);

  std::vector<std::string> progress;
  for (const auto& frame : script.Frames()) {
    const std::string line = RowText(frame.screen, 14).substr(0, 60);
    if (line.find("Encrypted:") == std::string::npos) continue;
    // Frames that repeat the same progress line are folded into one, so redraws elsewhere on the
    // screen do not count. Three bytes give four distinct lines, for 0, 1, 2 and 3 bytes done.
    if (progress.empty() || progress.back() != line) progress.push_back(line);
  }
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_NE(progress[0].find("Encrypted:   0.00%   Bytes:  0"), std::string::npos);
  // One byte of three is 33.33 percent and two are 66.67, so the value is rounded, not cut. The
  // blanks after the count keep a longer number that starts with the same digit from matching.
  EXPECT_NE(progress[1].find("Encrypted:  33.33%   Bytes:  1  "), std::string::npos);
  EXPECT_NE(progress[2].find("Encrypted:  66.67%   Bytes:  2  "), std::string::npos);
  EXPECT_NE(progress[3].find("Encrypted:  100.00%  Bytes:  3  "), std::string::npos);
  // The 141 is the header's fixed 138 bytes plus the three body bytes, since the body is as long
  // as its source.
  EXPECT_EQ(ReadFile(workDir + "/abc.VSX").size(), 3 + 3 + 4 + 141u);
}

// Sources of fewer than three bytes encrypt like any other; the extension
// goes in whole, or not at all.
TEST_F(EncryptCommandTest, ShortSourcesAndExtensions) {
  struct Case {
    std::string name, content, encryptedName, extension, checksum;
  };
  // The two-byte content needs its explicit length, as the literal would otherwise end at its NUL;
  // its codes 0 and 255 show as 0255. A name without a dot simply gains .VSX and stores an empty
  // extension. The last source is three runs of 65536 bytes and 5 more, so it crosses block
  // borders and ends in a partial block.
  const std::vector<Case> cases = {
      {"empty.txt", "", "empty.VSX", ".txt", ""},
      {"one.txt", "a", "one.VSX", ".txt", "97"},
      {"two.bin", std::string("\0\xff", 2), "two.VSX", ".bin", "0255"},
      {"report.docx", "abc", "report.VSX", ".docx", "979899"},
      {"README", "abcd", "README.VSX", "", "979899"},
      {"mixed.Vsx", "xyz", "mixed.VSX", ".Vsx", "120121122"},  // only .VSX and .vsx refuse
      {"blocks.bin", Varied(3 * 65536 + 5), "blocks.VSX", ".bin", "012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(workDir + "/" + c.name, c.content);
    OpenWorking(c.name);
    // Earlier frames must go, or the search for the final box below could find the one from the
    // previous case.
    script.ClearRecords();
    script.PushKeys({kKeyEnter, 'Y', kKeyEnter});
    ASSERT_EQ(Encrypt(), std::nullopt);
    EXPECT_EQ(ReadFile(workDir + "/" + c.encryptedName),
              ExpectedFile("Ann", kAnnKey, "Sam", c.extension, c.content));
    EXPECT_EQ(ReadFile(workDir + "/" + c.name), c.content);
    EXPECT_EQ(WorkingFile.file.dos, c.encryptedName);
    const Screen* done = FrameWith("FILE DONE ENCRYPTING.");
    ASSERT_NE(done, nullptr);
    std::string checksum;
    // The digits start at column 27 because the box begins at column 10 and its border and label
    // take 17 cells. An empty source leaves that cell blank, so the loop stops at once with an
    // empty checksum.
    for (int column = 27; done->At(column, 10).ch != ' '; ++column) {
      checksum.push_back(static_cast<char>(done->At(column, 10).ch));
    }
    EXPECT_EQ(checksum, c.checksum);
  }
}

// Every way out before the file is written: the box, its colours, whether
// its key stays for the command loop, and that nothing on disk changed.
TEST_F(EncryptCommandTest, RefusalsLeaveEveryFileAsItWas) {
  struct Case {
    const char* intent;
    std::string working;  // the working file's name
    std::vector<std::pair<std::string, std::string>> book;
    std::vector<int> keys;
    int firstRow;                  // of the lines below, at column 20
    std::vector<std::string> box;  // lines of the box
    int background;
    std::size_t keysLeft;  // the box's key left for the command loop
  };
  const std::vector<std::pair<std::string, std::string>> book = {{"Ann", kAnnKey}};
  // Cases with firstRow 11 skip the box's top border and compare from its second line. In the name
  // case, byte 0x9b is 155, and 155 + 128 wraps to 27, the separator; code page 437 draws that
  // byte as the cent sign in the message. The extension case holds 27 directly, because extensions
  // are stored unshifted.
  const std::vector<Case> cases = {
      {"already encrypted, upper case",
       "old.VSX",
       book,
       {kKeyEnter, 'Y', 'q'},
       10,
       {"╔════ ERROR ══════════════════════╗", "║ CANNOT encrypt a file that is   ║",
        "║ already encrypted.  CANNOT use  ║", "║ this function with a duplicate  ║",
        "║ file name in the same directory.║", "╟─────────────────────────────────╢",
        "║         PRESS ANY KEY           ║", "╚═════════════════════════════════╝"},
       4,
       1},
      {"already encrypted, lower case",
       "old.vsx",
       book,
       {kKeyEnter, 'Y', kKeyEsc},
       10,
       {"╔════ ERROR ══════════════════════╗"},
       4,
       1},
      {"no open file",
       "none",
       book,
       {kKeyEnter, 'y', 'q'},
       10,
       {"╔════ ERROR ═════════════════════════╗", "║  There is no open file selected!   ║",
        "║ Please open a file from file menu! ║", "╟────────────────────────────────────╢",
        "║   PRESS ANY KEY FOR MAIN SCREEN    ║", "╚════════════════════════════════════╝"},
       4,
       0},
      {"key of 63 digits",
       "letter.txt",
       {{"Ann", kAnnKey.substr(1)}},
       {kKeyEnter, 'Y', 'q'},
       10,
       {"╔═══ ERROR ═══════════════════════╗", "║  Error in recipient public key! ║",
        "║   Must only contain 1s and 0s   ║", "║   and must be 64 digits long!   ║",
        "╟─────────────────────────────────╢", "║          PRESS ANY KEY          ║",
        "╚═════════════════════════════════╝"},
       1,
       0},
      {"key with another digit",
       "letter.txt",
       {{"Ann", "2" + kAnnKey.substr(1)}},
       {kKeyEnter, 'Y', 'q'},
       11,
       {"║  Error in recipient public key! ║"},
       1,
       0},
      {"empty slot of an empty book",
       "letter.txt",
       {},
       {kKeyEnter, 'Y', 'q'},
       11,
       {"║  Error in recipient public key! ║"},
       1,
       0},
      {"encrypted name in use",
       "taken.txt",
       book,
       {kKeyEnter, 'Y', 'q'},
       10,
       {"╔═══ ERROR ═══════════════════╗", "║ NOT SAVING FILE!  Encrypted ║",
        "║ file name already in use!   ║", "╟─────────────────────────────╢",
        "║        PRESS ANY KEY        ║", "╚═════════════════════════════╝"},
       1,
       1},
      {"encrypted name is a folder",
       "folder.txt",
       book,
       {kKeyEnter, 'Y', 'q'},
       11,
       {"║ NOT SAVING FILE!  Encrypted ║"},
       1,
       1},
      {"recipient name that the shift turns into the separator",
       "letter.txt",
       {{"Jos\x9b", kAnnKey}},
       {kKeyEnter, 'Y', 'q'},
       10,
       {"╔═══ ERROR ═══════════════════════╗", "║  Error in a user name!          ║",
        "║   A name holding the sign ¢     ║", "║   cannot be encrypted to.       ║",
        "╟─────────────────────────────────╢", "║          PRESS ANY KEY          ║",
        "╚═════════════════════════════════╝"},
       1,
       0},
      {"extension holding the separator",
       "odd.a\x1b",
       book,
       {kKeyEnter, 'Y', 'q'},
       11,
       {"║  Error in the file extension!   ║", "║   An extension holding an ESC   ║",
        "║   cannot be encrypted.          ║"},
       1,
       0},
  };
  // Both spellings exist side by side, which needs a host file system that tells upper from lower
  // case.
  WriteFile(workDir + "/old.VSX", "\x1b");
  WriteFile(workDir + "/old.vsx", "\x1b");
  WriteFile(workDir + "/letter.txt", "abc");
  WriteFile(workDir + "/taken.txt", "abc");
  WriteFile(workDir + "/taken.VSX", "mine");
  WriteFile(workDir + "/folder.txt", "abc");
  // A folder occupies the name just as a file does, so the command has to refuse here too.
  std::filesystem::create_directory(workDir + "/folder.VSX");
  WriteFile(Host("odd.a\x1b"), "abc");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteBook(c.book);
    // The name is set directly because one case uses "none", which stands for no open file and
    // cannot be opened.
    WorkingFile.file = Resolve(c.working);
    // Taken after the book is rewritten, so that any difference found later comes from the command
    // alone.
    const auto before = Snapshot();
    script.ClearRecords();
    for (const int key : c.keys) script.PushKey(key);

    ASSERT_EQ(Encrypt(), std::nullopt);
    // Where one key is left, the command showed its box and returned without waiting. The loop
    // below drains that key; otherwise it would be the first key of the next case's picker.
    EXPECT_EQ(script.PendingKeys(), c.keysLeft);
    while (script.PendingKeys() > 0) ReadKey();
    // The main screen is already back by now, so the box is looked up among the recorded frames.
    const Screen* shown = FrameWith(c.box[0]);
    ASSERT_NE(shown, nullptr);
    for (std::size_t i = 0; i < c.box.size(); ++i) {
      const int row = c.firstRow + static_cast<int>(i);
      EXPECT_NE(RowText(*shown, row).find(c.box[i]), std::string::npos) << RowText(*shown, row);
    }
    // Attribute 15 is bright white text; the backgrounds used are 4, red, and 1, blue.
    EXPECT_EQ(shown->At(20, 10).attr, MakeAttr(15, c.background));
    EXPECT_TRUE(MainScreenShown());
    EXPECT_EQ(WorkingFile.file.dos, c.working);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(EncryptCommandTest, CancelInThePickerOrAtTheConfirmation) {
  WriteFile(workDir + "/letter.txt", "abc");
  const auto before = Snapshot();
  // One way out is in the picker, four are at the question: N, Esc, Enter and an extended key.
  // That last one arrives as two codes, 0 and 72, and both must be consumed, or 72 would be read
  // later as a key of its own.
  const std::vector<std::vector<int>> scripts = {{kKeyEsc},
                                                 {kKeyEnter, 'N'},
                                                 {kKeyEnter, kKeyEsc},
                                                 {kKeyEnter, kKeyEnter},
                                                 {kKeyEnter, 0, 72}};
  for (const auto& keys : scripts) {
    OpenWorking("letter.txt");
    script.ClearRecords();
    for (const int key : keys) script.PushKey(key);
    ASSERT_EQ(Encrypt(), std::nullopt);
    EXPECT_EQ(script.PendingKeys(), 0u) << keys.size();
    EXPECT_TRUE(MainScreenShown());
    EXPECT_EQ(WorkingFile.file.dos, "letter.txt");
    EXPECT_EQ(Snapshot(), before);
  }
  // Records are cleared on each round, so these two checks look at the frames of the last script
  // only.
  EXPECT_TRUE(script.FrameShowed("║ Are you sure (Y/N) ?  ║", 11));
  EXPECT_TRUE(script.FrameShowed("ENCRYPT FILE:  letter.txt", 22));
}

// The Esc that dismisses a box left unread reaches the command loop and
// ends the program.
TEST_F(EncryptCommandTest, EscOnAnUnreadBoxLeavesTheProgram) {
  WriteFile(workDir + "/old.VSX", "\x1b");
  OpenWorking("old.VSX");
  script.PushKeys({kKeyEnter, 'Y', kKeyEsc});
  ASSERT_EQ(Encrypt(), std::nullopt);
  // The Esc still pending from the run above is the only key the loop gets, and 1 is the exit code
  // it then ends with.
  EXPECT_EQ(Run(CommandLoop), 1);
}

TEST_F(EncryptCommandTest, FailedFileOperationsEndTheProgramAndLeaveNothing) {
  WriteFile(workDir + "/letter.txt", "abc");
  struct Case {
    const char* intent;
    std::function<void()> arrange;
    int code;
  };
  // The long name is 253 + 2 = 255 bytes, the usual limit for one name. Swapping .t for .VSX makes
  // it 257, so the source can exist while its encrypted name cannot.
  const std::vector<Case> cases = {
      {"no personal data file", [this] { std::filesystem::remove(driveC + "/vsx10/pdata.dat"); },
       2},
      {"source gone since it was opened", [] { WorkingFile.file = Resolve("gone.txt"); }, 2},
      {"a .VSX name too long for its folder, as making it would find",
       [this] {
         const std::string name = std::string(253, 'x') + ".t";
         WriteFile(workDir + "/" + name, "abc");
         WorkingFile.file = Resolve(name);
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    // The first case deletes the personal data file, so it is written again before each case.
    WriteKeysAndBook();
    OpenWorking("letter.txt");
    c.arrange();
    // This has to follow arrange(), whose own changes to the disk would otherwise count as the
    // command's.
    const auto before = Snapshot();
    script.PushKeys({kKeyEnter, 'Y', 'q', 'q'});
    EXPECT_EQ(Encrypt(), c.code);
    EXPECT_EQ(Snapshot(), before);
  }
}

// A write that fails halfway (here a file-size limit) leaves the source,
// no encrypted file and no temporary file.
TEST_F(EncryptCommandTest, WriteFailureHalfwayLeavesOnlyTheSource) {
  // The source is 3 MiB and 17 bytes, and the limit set below is 1 MiB, so the output cannot be
  // completed. The source must be written before the limit is lowered.
  const std::string plain(3 * 1024 * 1024 + 17, 'p');
  WriteFile(workDir + "/big.txt", plain);
  OpenWorking("big.txt");
  const auto before = Snapshot();
  script.PushKeys({kKeyEnter, 'Y', 'q'});
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ kills the process. Ignored, it lets the write fail with an error that the
  // command can handle.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit low = saved;
  // Only the soft limit goes down; the hard one stays, so the old value can be put back without
  // privileges.
  low.rlim_cur = 1024 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  // The result is kept and checked only after the limit and the handler are restored, so that the
  // checks and their output do not run under the limit.
  const std::optional<int> code = Encrypt();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(WorkingFile.file.dos, "big.txt");
}

}  // namespace
}  // namespace vsx
