// Decrypt file from... through the scripted console: the refusal boxes, the
// Decrypt File screen and header, the key check, the decrypted file and its
// name, the overwrite question and the name box, and what is left on disk
// after every way out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "cp437/cp437.h"
#include "crypt/crypt_commands.h"
#include "crypt/format/body_transform.h"
#include "crypt/format/encrypted_header.h"
#include "dos/output_file.h"
#include "keys/data/key_derivation.h"
#include "keys/data/private_key_file.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"
#include "tests/support/key_text.h"
#include "tests/support/program_test.h"
#include "tests/support/screen_cells.h"

namespace vsx {
namespace {

using testing::CellText;
using testing::KeyOf;
using testing::ProgramTest;

const KeyBits kOwnKey = KeyOf("1011001110001111000011111000001111110000000111111100000000111111");
// Differs from the own key in the last cell only: the comparison must run to
// the end.
const KeyBits kOtherKey = KeyOf("1011001110001111000011111000001111110000000111111100000000111110");
// The halves are all 0 and all 1, so a header that swaps the two key rows of the sender shows at
// once.
const KeyBits kSenderKey = KeyOf(std::string(32, '0') + std::string(32, '1'));

// Cells from+1 to from+32 as digits.
std::string Digits(const KeyBits& key, std::size_t from) {
  // Callers pass 0 or 32, because the screen shows a key as two rows of 32 digits.
  return KeyDigits(key).substr(from, 32);
}

// An encrypted file as the format's writer and the byte-at-a-time transform
// make it.
std::string EncryptedBytes(const KeyBits& recipientKey, std::string_view plain,
                           std::string_view extension, std::string_view to = "Ann",
                           std::string_view from = "Sam") {
  EncryptedHeader header;
  header.recipientName = to;
  header.senderName = from;
  header.senderKey = kSenderKey;
  header.recipientKey = recipientKey;
  header.sourceExtension = extension;
  // A body shorter than the leading-byte field gives a smaller count, so the loop below never
  // reads past its end; an empty body stores no leading bytes.
  header.leadingCount = std::min<std::size_t>(plain.size(), kLeadingByteCount);
  for (std::size_t i = 0; i < header.leadingCount; ++i) {
    header.leadingBytes[i] = static_cast<std::uint8_t>(plain[i]);
  }
  std::string out;
  WriteEncryptedHeader(out, header);
  // One transform serves the whole body, from its first byte on. It is keyed with the recipient's
  // key, the one the decrypting side has to match.
  BodyTransform transform(recipientKey);
  for (const char c : plain) {
    // One byte goes in and one comes out, so the encrypted body is as long as the plain one and is
    // the tail of the file. The pane test relies on that.
    out.push_back(static_cast<char>(transform.Encode(static_cast<std::uint8_t>(c))));
  }
  return out;
}

std::string SampleBody(std::size_t length) {
  std::string body;
  // The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
  // is 1792 + 1, cut to 1. A body decoded 256 bytes out of place would therefore not compare
  // equal.
  for (std::size_t i = 0; i < length; ++i) body.push_back(static_cast<char>(i * 7 + i / 256));
  return body;
}

// Each test starts with the private key of kOwnKey on disk and an empty docs folder on drive C.
// Files encrypted for kOwnKey then match, and those for kOtherKey do not.
class DecryptCommandTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WritePrivateKey(kOwnKey);
    std::filesystem::create_directory(driveC + "/docs");
  }

  // Tests name the public key alone; the private file is derived from it. This replaces whatever
  // key file is there.
  void WritePrivateKey(const KeyBits& publicKey) {
    WriteFile(Host(kPrivateKeyPath), PrivateKeyFileBytes(DerivePrivateKey(publicKey)));
  }
};

// The 24 rows of 80 cells are UTF-8, where a frame character takes several bytes. They have to be
// turned into CP437 before a column can be used as an offset.
const char* const kDecryptScreenRows[] = {
    "VSX:  Decrypt File                                                              ",
    "╔════════ Security Status ════════════════════════════════════╦══ Tell-Tales ══╗",
    "║                                                             ║ Good data:     ║",
    "║                                                             ║ Bad data :     ║",
    "║                                                             ║ Error    :     ║",
    "║                                                             ║ Suspect  :     ║",
    "║                                                             ║                ║",
    "╟──────── File Information ───────────────────────────────────╫── Progress ────╢",
    "║                                                             ║                ║",
    "║                                                             ║                ║",
    "║                                                             ║                ║",
    "║                                                             ║                ║",
    "╟──────── Key data ───────────────────────────────────────────╢                ║",
    "║                                                             ║                ║",
    "║                                                             ║                ║",
    "║                                                             ║                ║",
    "║                                                             ║                ║",
    "╠═══════ Encrypted data ══════════════╤═══════ Decrypted data═╩════════════════╣",
    "║                                     │                                        ║",
    "║                                     │                                        ║",
    "║                                     │                                        ║",
    "║                                     │                                        ║",
    "╚═════════════════════════════════════╧════════════════════════════════════════╝",
    "STATUS:  File being decrypted.                                                  ",
};

TEST_F(DecryptCommandTest, WithoutPrivateKeyTheBoxShowsOverTheMainScreen) {
  // SetUp wrote this file, so the missing key has to be made here.
  std::filesystem::remove(Host(kPrivateKeyPath));
  DrawMainScreen();
  script.PushKey(kKeyEsc);
  // nullopt means that the command ended without a run-time error; the failure tests further down
  // expect a number instead.
  EXPECT_EQ(Run(DecryptFileCommand), std::nullopt);

  const Screen& shown = script.Frames().back().screen;
  const char* const box[] = {
      "╔════ ERROR: ═══════════════════════════════════╗",
      "║ There was an error locating your private key. ║",
      "║ You must create a new public key from the file║",
      "║ menu.  Your old key will be erased.  Any files║",
      "║ sent to you under your old key will not be    ║",
      "║ accessable under your new key.                ║",
      "╟───────────────────────────────────────────────╢",
      "║                 PRESS ANY KEY                 ║",
      "╚═══════════════════════════════════════════════╝",
  };
  // The box fills rows 8 to 16 from column 10, 49 cells wide. Text is compared over the full
  // width, the colour at the left edge only.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(CellText(shown, 10, 8 + i, 49), box[i]);
    EXPECT_EQ(shown.At(10, 8 + i).attr, 0x4F);
  }
  // Over the main screen, not the Decrypt File screen.
  EXPECT_NE(RowText(shown, 1).find("VSX 128 Version 1.0"), std::string::npos);
  // This looks through all recorded frames, so the Decrypt File screen may not appear even for a
  // moment before the box.
  EXPECT_FALSE(script.FrameShowed("Decrypt File"));
  EXPECT_EQ(script.PendingKeys(), 1u);  // the key is left for the command loop
  EXPECT_TRUE(MainScreenShown());
}

TEST_F(DecryptCommandTest, NoEncryptedFileBoxOverTheDecryptFileScreen) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file open
  };
  std::string longName = EncryptedBytes(kOwnKey, "body", ".txt", std::string(256, 'a'));
  // A forged extension that would put the output in another folder.
  std::string upward = EncryptedBytes(kOwnKey, "body", "/../../escaped");
  std::string backward = EncryptedBytes(kOwnKey, "body", ".x\\..\\y");
  std::string undotted = EncryptedBytes(kOwnKey, "body", "txt");
  std::string truncated = EncryptedBytes(kOwnKey, "", ".txt");
  truncated.pop_back();  // the separator behind the extension
  const Case cases[] = {
      {"no file open", std::nullopt},
      {"a plain file", std::string("plain text\r\n")},
      {"an empty file", std::string()},
      {"a lone marker", std::string("\x1b")},
      {"a header that ends early", truncated},
      {"a name field over 255 bytes", longName},
      {"an extension with a slash", upward},
      {"an extension with a backslash", backward},
      {"an extension without its dot", undotted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorkingFile();
    script.ClearRecords();
    if (c.content) {
      WriteFile(workDir + "/letter.vsx", *c.content);
      OpenWorking("letter.vsx");
    }
    const auto before = Snapshot();
    const WorkingFileRecord working = WorkingFile;
    script.PushKey('x');
    EXPECT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();

    const Screen* shown = FrameWith("No encrypted file is open!");
    ASSERT_NE(shown, nullptr);
    const char* const box[] = {"╔════ ERROR: ════════════════╗", "║ No encrypted file is open! ║",
                               "╟────────────────────────────╢", "║        PRESS ANY KEY       ║",
                               "╚════════════════════════════╝"};
    for (int row = 1; row <= 24; ++row) {
      std::string want = Utf8ToCp437(kDecryptScreenRows[row - 1]);
      if (row >= 10 && row <= 14) want.replace(19, 30, Utf8ToCp437(box[row - 10]));
      EXPECT_EQ(RowText(*shown, row), Cp437ToUtf8(want)) << "row " << row;
    }
    EXPECT_EQ(shown->At(20, 11).attr, 0x4F);
    for (const int column : {1, 80}) {
      EXPECT_EQ(shown->At(column, 1).attr, 0x4F);  // white on red
      EXPECT_EQ(shown->At(column, 2).attr, 0x1F);  // white on blue
      EXPECT_EQ(shown->At(column, 23).attr, 0x1F);
      EXPECT_EQ(shown->At(column, 24).attr, 0x4E);  // yellow on red
    }
    EXPECT_EQ(script.PendingKeys(), 1u);
    script.ReadKey(CurrentScreen());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(WorkingFile.file.dos, working.file.dos);
    EXPECT_TRUE(MainScreenShown());
  }
}

TEST_F(DecryptCommandTest, MismatchShowsTheVerdictAndTouchesNothing) {
  WriteFile(workDir + "/letter.vsx", EncryptedBytes(kOtherKey, SampleBody(300), ".txt"));
  OpenWorking("letter.vsx");
  const auto before = Snapshot();
  EXPECT_EQ(Run(DecryptFileCommand), std::nullopt);  // no key is waited for

  const Screen* verdict = FrameWith("MisMatch!");
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(CellText(*verdict, 26, 5, 16), "║   MisMatch!  ║");
  EXPECT_FALSE(script.FrameShowed("Byte:"));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(WorkingFile.file.dos, "letter.vsx");
  EXPECT_TRUE(MainScreenShown());
}

// A body that does not decode to the leading bytes its header holds is a
// file damaged or changed: a box says so over the Decrypt File screen, after
// the key check, and nothing on disk changes; a short source that another
// writer padded differently decrypts.
TEST_F(DecryptCommandTest, ADamagedFileIsNamedSoAndKept) {
  std::string damaged = EncryptedBytes(kOwnKey, SampleBody(300), ".txt");
  damaged[damaged.size() - 300 + 1] ^= 0x40;  // the second body byte
  WriteFile(workDir + "/letter.vsx", damaged);
  OpenWorking("letter.vsx");
  const auto before = Snapshot();
  script.PushKey('x');
  EXPECT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
  const Screen* shown = FrameWith("damaged or was changed!");
  ASSERT_NE(shown, nullptr);
  const char* const box[] = {"╔════ ERROR: ════════════════╗", "║ The encrypted file is      ║",
                             "║ damaged or was changed!    ║", "║ It is kept, not decrypted. ║",
                             "╟────────────────────────────╢", "║        PRESS ANY KEY       ║",
                             "╚════════════════════════════╝"};
  for (int row = 10; row <= 16; ++row) {
    EXPECT_EQ(CellText(*shown, 20, row, 30), box[row - 10]) << "row " << row;
  }
  EXPECT_EQ(shown->At(20, 11).attr, 0x4F);
  EXPECT_EQ(CellText(*shown, 25, 5, 18), "║Match Confirmed!║");
  EXPECT_EQ(script.PendingKeys(), 1u);  // the key is left for the command loop
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(WorkingFile.file.dos, "letter.vsx");
  EXPECT_TRUE(MainScreenShown());

  std::string padded = EncryptedBytes(kOwnKey, "ab", ".txt");
  padded[padded.size() - 2 - 6 - 1] = ' ';  // the third leading byte
  WriteFile(workDir + "/short.vsx", padded);
  OpenWorking("short.vsx");
  script.PushKey('x');
  EXPECT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
  EXPECT_EQ(ReadFile(workDir + "/short.txt"), "ab");
  EXPECT_FALSE(Exists(workDir + "/short.vsx"));
}

TEST_F(DecryptCommandTest, HeaderIsShownBeforeTheKeyCheck) {
  // A key that does not match is enough here: the header must be on screen before the verdict, and
  // no completion box leaves a key to clear away.
  WriteFile(driveC + "/docs/letter.vsx",
            EncryptedBytes(kOtherKey, "x", ".txt", "Ann Other", "Sam Sender"));
  OpenWorking("c:\\docs\\letter.vsx");
  EXPECT_EQ(Run(DecryptFileCommand), std::nullopt);

  const Screen& first = script.Frames().front().screen;  // the first slide step
  EXPECT_EQ(CellText(first, 3, 9, 25), "File:  c:\\docs\\letter.vsx");
  EXPECT_EQ(CellText(first, 3, 10, 29), "VSX Encrypted File Suspected.");
  EXPECT_EQ(CellText(first, 3, 11, 16), "To  :  Ann Other");
  EXPECT_EQ(CellText(first, 3, 12, 17), "From:  Sam Sender");
  // A label takes 7 cells and half a key 32, which makes 39 from column 3. The second half stands
  // under the first, at column 3 + 7 = 10.
  EXPECT_EQ(CellText(first, 3, 14, 39), "From:  " + Digits(kSenderKey, 0));
  EXPECT_EQ(CellText(first, 10, 15, 32), Digits(kSenderKey, 32));
  EXPECT_EQ(CellText(first, 3, 16, 39), "To  :  " + Digits(kOtherKey, 0));
  EXPECT_EQ(CellText(first, 10, 17, 32), Digits(kOtherKey, 32));
  EXPECT_EQ(first.At(3, 9).attr, 0x1E);   // labels yellow on blue
  EXPECT_EQ(first.At(10, 9).attr, 0x17);  // values light grey
  // Row 10 is a message without a label, so column 3 already has the colour of a value here.
  EXPECT_EQ(first.At(3, 10).attr, 0x17);
  EXPECT_EQ(first.At(10, 16).attr, 0x17);
}

TEST_F(DecryptCommandTest, MatchRestoresTheFileUnderItsStoredExtension) {
  struct Case {
    const char* name;
    std::string workingName;  // the encrypted file, as opened
    std::string hostFile;
    std::string body;
    std::string extension;
    std::string outputName;  // the working file's name afterwards
    std::string hostOutput;
  };
  const Case cases[] = {
      {"a few hundred bytes", "c:\\docs\\letter.vsx", driveC + "/docs/letter.vsx", SampleBody(300),
       ".txt", "c:\\docs\\letter.txt", driveC + "/docs/letter.txt"},
      {"an empty body", "letter.vsx", workDir + "/letter.vsx", "", ".txt", "letter.txt",
       workDir + "/letter.txt"},
      {"no extension", "notes.vsx", workDir + "/notes.vsx", "abc", "", "notes", workDir + "/notes"},
      // The stored extension counts, not the name the file has now.
      {"a renamed file", "renamed.bin", workDir + "/renamed.bin", "data", ".doc", "renamed.doc",
       workDir + "/renamed.doc"},
      // The extension is stored whole and restored whole.
      {"a long stored extension", "long.vsx", workDir + "/long.vsx", "z", ".html", "long.html",
       workDir + "/long.html"},
      // A .VSX named for its file's whole name gives that name back, on
      // drive C: as elsewhere; one whose base name lacks the stored
      // extension gets it as before.
      {"a whole name's .VSX", "IMG_0001.CR2.VSX", workDir + "/IMG_0001.CR2.VSX", "raw", ".CR2",
       "IMG_0001.CR2", workDir + "/IMG_0001.CR2"},
      {"a whole name's .VSX on drive C:", "c:\\docs\\a.jpg.jpg.VSX", driveC + "/docs/a.jpg.jpg.VSX",
       "jpeg", ".jpg", "c:\\docs\\a.jpg.jpg", driveC + "/docs/a.jpg.jpg"},
      {"a .VSX of another extension", "IMG_0002.CR2.VSX", workDir + "/IMG_0002.CR2.VSX", "jpg",
       ".JPG", "IMG_0002.CR2.JPG", workDir + "/IMG_0002.CR2.JPG"},
      // The phase runs on across the reads of a large body.
      {"more than two blocks", "big.vsx", workDir + "/big.vsx", SampleBody(2'500'001), ".bin",
       "big.bin", workDir + "/big.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.ClearRecords();
    WriteFile(c.hostFile, EncryptedBytes(kOwnKey, c.body, c.extension));
    OpenWorking(c.workingName);
    script.PushKey('x');
    ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();

    EXPECT_EQ(ReadFile(c.hostOutput), c.body);
    EXPECT_FALSE(Exists(c.hostFile));
    EXPECT_EQ(WorkingFile.file.dos, c.outputName);
    EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kYes);
    EXPECT_EQ(script.PendingKeys(), 1u);  // the completion box leaves its key
    script.ReadKey(CurrentScreen());
    EXPECT_TRUE(MainScreenShown());

    const Screen* done = FrameWith("Decryption is completed!");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(CellText(*done, 20, 10, 30), "╔═════ Done! ════════════════╗");
    EXPECT_EQ(CellText(*done, 20, 13, 30), "║       PRESS ANY KEY        ║");
    EXPECT_EQ(done->At(20, 11).attr, 0x4F);
    EXPECT_EQ(CellText(*done, 25, 5, 18), "║Match Confirmed!║");
    EXPECT_EQ(CellText(*done, 64, 9, 11), "Done:  100%");
    if (c.body.empty()) {
      EXPECT_EQ(done->At(64, 9).attr, 0x17);
      EXPECT_EQ(CellText(*done, 64, 10, 16), "                ");
    } else {
      EXPECT_EQ(done->At(64, 9).attr, 0x1F);
      EXPECT_EQ(CellText(*done, 64, 10, 16),
                "Byte:  " + std::to_string(c.body.size()) +
                    std::string(9 - std::to_string(c.body.size()).size(), ' '));
    }
  }
  // Nothing else appeared: no work file anywhere.
  EXPECT_EQ(Listing(workDir),
            (std::vector<std::string>{"IMG_0001.CR2", "IMG_0002.CR2.JPG", "big.bin", "letter.txt",
                                      "long.html", "notes", "renamed.doc"}));
  EXPECT_EQ(Listing(driveC + "/docs"), (std::vector<std::string>{"a.jpg.jpg", "letter.txt"}));
}

// What is restored was secret: it is for its owner alone whatever the
// umask, and so is a file it replaces, whatever that file's bits were.
TEST_F(DecryptCommandTest, TheRestoredFileIsTheOwnersAloneWhateverTheUmask) {
  struct Case {
    mode_t umask;
    std::optional<mode_t> replaced;  // the bits of a file of that name, replaced after Y
  };
  // The first three cases create the file under an open, a usual and a strict umask; the last two
  // replace a file that others could read.
  const Case cases[] = {{000, {}}, {022, {}}, {077, {}}, {000, 0666}, {022, 0644}};
  // umask can only be read by setting it, so 0 is put in for a moment to learn the value restored
  // at the end. Each round sets its own before it writes a file.
  const mode_t saved = umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::oct << "umask " << c.umask << ", replacing " << c.replaced.value_or(0));
    umask(c.umask);
    WriteFile(driveC + "/docs/letter.vsx", EncryptedBytes(kOwnKey, "secret", ".txt"));
    if (c.replaced) {
      WriteFile(driveC + "/docs/letter.txt", "old");
      // The bits are set outright, because those of a newly written file would depend on the umask
      // of the round.
      ASSERT_EQ(chmod((driveC + "/docs/letter.txt").c_str(), *c.replaced), 0);
      // This answer must be queued before the 'x' below, since the overwrite question comes before
      // the completion box.
      script.PushKey('y');
    }
    OpenWorking("c:\\docs\\letter.vsx");
    script.PushKey('x');
    EXPECT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
    script.ReadKey(CurrentScreen());  // the completion box leaves its key
    struct stat st {};
    ASSERT_EQ(stat((driveC + "/docs/letter.txt").c_str(), &st), 0);
    // The mask drops the file type and keeps the twelve permission bits, so a stray set-id or
    // sticky bit would fail the test too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(driveC + "/docs/letter.txt"), "secret");
    // Without this the next round would meet a file of that name and ask a question for which no
    // answer is queued.
    std::filesystem::remove(driveC + "/docs/letter.txt");
  }
  umask(saved);
}

TEST_F(DecryptCommandTest, PanesShowTheLastBytesOfTheBody) {
  // 300 bytes: the encrypted pane was last blanked at byte 276, the
  // decrypted one at byte 284.
  const std::string body = SampleBody(300);
  const std::string file = EncryptedBytes(kOwnKey, body, ".txt");
  WriteFile(workDir + "/letter.vsx", file);
  OpenWorking("letter.vsx");
  script.PushKey('x');
  ASSERT_EQ(Run(DecryptFileCommand), std::nullopt);
  const Screen* done = FrameWith("Decryption is completed!");
  ASSERT_NE(done, nullptr);

  // Byte values up to 10 appear as '-', the others as their own character. The cast comes first
  // because a plain char may be negative, and bytes from 128 up would then turn into '-' as well.
  const auto shown = [](std::string_view bytes) {
    std::string cells;
    for (const char c : bytes) {
      const auto b = static_cast<std::uint8_t>(c);
      AppendUtf8(cells, b > 10 ? b : '-');
    }
    return cells;
  };
  // The header's length need not be known: the body is the last 300 bytes of the file.
  const std::string encryptedBody = file.substr(file.size() - body.size());
  // Offset 275 is byte 276, so bytes 276 to 300 fill 25 cells, and the blank after them makes 26.
  // On the decrypted side bytes 284 to 300 fill 17 cells, 18 with the blank.
  EXPECT_EQ(CellText(*done, 3, 19, 26), shown(encryptedBody.substr(275)) + " ");
  EXPECT_EQ(CellText(*done, 42, 19, 18), shown(body.substr(283)) + " ");
  // The encrypted bytes are red on blue, the decrypted ones green on blue.
  EXPECT_EQ(done->At(3, 19).attr, 0x14);
  EXPECT_EQ(done->At(42, 19).attr, 0x12);
  EXPECT_EQ(CellText(*done, 64, 10, 10), "Byte:  300");
  EXPECT_EQ(CellText(*done, 64, 11, 8), "Block: 4");
}

TEST_F(DecryptCommandTest, OverwriteQuestionAndNameBox) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // after the question is shown
    std::string typedFile;  // host file the decrypted body must land in
    bool oldFileKept;
  };
  const std::string enter(1, static_cast<char>(kKeyEnter));
  const Case cases[] = {
      {"Y overwrites", {'Y', 'x'}, "docs/letter.txt", false},
      {"y overwrites", {'y', 'x'}, "docs/letter.txt", false},
      {"n, then a bare name beside the encrypted file", {'n'}, "docs/fresh.txt", true},
      {"Esc, then a whole path", {kKeyEsc}, "other/typed.txt", true},
      {"an empty line asks again", {'n', kKeyEnter}, "docs/fresh.txt", true},
      // The scan code of an arrow key is not typed into the name box.
      {"an arrow key", {0, kScanRight}, "docs/fresh.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(driveC + "/docs");
    std::filesystem::create_directory(driveC + "/docs");
    std::filesystem::create_directory(driveC + "/other");
    WriteFile(driveC + "/docs/letter.txt", "the old letter");
    WriteFile(driveC + "/docs/letter.vsx", EncryptedBytes(kOwnKey, "new letter", ".txt"));
    OpenWorking("c:\\docs\\letter.vsx");
    script.ClearRecords();
    for (const int key : c.keys) script.PushKey(key);
    std::string expectedName = "c:\\docs\\letter.txt";
    if (c.typedFile == "docs/fresh.txt") {
      script.PushLine("fresh.txt");
      expectedName = "c:\\docs\\fresh.txt";
    } else if (c.typedFile == "other/typed.txt") {
      script.PushLine("c:\\other\\typed.txt");
      expectedName = "c:\\other\\typed.txt";
    }
    if (c.oldFileKept) script.PushKey('x');
    ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();

    EXPECT_EQ(ReadFile(driveC + "/" + c.typedFile), "new letter");
    EXPECT_EQ(ReadFile(driveC + "/docs/letter.txt"),
              c.oldFileKept ? "the old letter" : "new letter");
    EXPECT_FALSE(Exists(driveC + "/docs/letter.vsx"));
    EXPECT_EQ(WorkingFile.file.dos, expectedName);
    EXPECT_EQ(script.PendingKeys(), 1u);
    script.ReadKey(CurrentScreen());

    const Screen* question = FrameWith("Overwrite (Y/N) ?");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(CellText(*question, 10, 11, 32), "║    The original file name:   ║");
    EXPECT_EQ(CellText(*question, 10, 12, 32), "║         letter.txt           ║");
    EXPECT_EQ(question->At(20, 12).attr, 0x4F);
    if (c.oldFileKept) {
      const Screen* nameBox = FrameWith("SAVE FILE AS");
      ASSERT_NE(nameBox, nullptr);
      EXPECT_EQ(CellText(*nameBox, 20, 16, 48), "╔════ SAVE FILE AS ════════════════════════════╗");
      EXPECT_EQ(CellText(*nameBox, 20, 17, 21), "║ drive:\\path\\file:  ");
      EXPECT_EQ(CellText(*nameBox, 67, 17, 1), "║");
      // The completion box covers the question box from column 20 only.
      const Screen* done = FrameWith("Decryption is completed!");
      ASSERT_NE(done, nullptr);
      EXPECT_EQ(CellText(*done, 10, 13, 10), "║  exists.");
      EXPECT_EQ(CellText(*done, 20, 16, 18), "╔════ SAVE FILE AS");
    }
    std::vector<std::string> docs = Listing(driveC + "/docs");
    std::vector<std::string> other = Listing(driveC + "/other");
    docs.insert(docs.end(), other.begin(), other.end());
    std::vector<std::string> want = {"letter.txt"};
    if (c.typedFile == "docs/fresh.txt") want = {"fresh.txt", "letter.txt"};
    if (c.typedFile == "other/typed.txt") want = {"letter.txt", "typed.txt"};
    EXPECT_EQ(docs, want);
    std::filesystem::remove_all(driveC + "/other");
  }
}

TEST_F(DecryptCommandTest, ANameThatExistsLeadsBackToTheQuestion) {
  WriteFile(driveC + "/docs/letter.txt", "old");
  WriteFile(driveC + "/docs/taken.txt", "taken");
  WriteFile(driveC + "/docs/letter.vsx", EncryptedBytes(kOwnKey, "new", ".txt"));
  OpenWorking("c:\\docs\\letter.vsx");
  script.PushKey('n');
  script.PushLine("taken.txt");
  script.PushKey('n');  // keep it too
  script.PushLine("free.txt");
  script.PushKey('x');
  ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
  EXPECT_TRUE(script.FrameShowed("taken.txt", 12));
  EXPECT_EQ(ReadFile(driveC + "/docs/letter.txt"), "old");
  EXPECT_EQ(ReadFile(driveC + "/docs/taken.txt"), "taken");
  EXPECT_EQ(ReadFile(driveC + "/docs/free.txt"), "new");
  EXPECT_EQ(WorkingFile.file.dos, "c:\\docs\\free.txt");
}

// A run stopped between naming the restored file and erasing the encrypted
// one leaves both: the next run finds the name holding exactly the bytes it
// would restore, in a file as a decrypt leaves it, asks nothing and
// finishes that run. A file there that differs by a byte, or is one byte
// short, or the very bytes under bits no decrypt gives, is asked about as
// before.
TEST_F(DecryptCommandTest, ARestoredFileLeftByAStoppedRunIsTakenAsDone) {
  // Short enough that the monitor takes no key while it runs.
  const std::string body = SampleBody(40);
  const mode_t restored = NewFileBits(0600);
  const struct {
    const char* what;
    std::string there;
    mode_t mode;
    bool done;
  } cases[] = {
      {"the very bytes", body, restored, true},
      {"one byte changed", body.substr(0, 39) + "!", restored, false},
      {"one byte short", body.substr(0, 39), restored, false},
      {"the very bytes, readable by all", body, restored | 0044, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(driveC + "/docs/letter.txt", c.there);
    ASSERT_EQ(chmod((driveC + "/docs/letter.txt").c_str(), c.mode), 0);
    WriteFile(driveC + "/docs/letter.vsx", EncryptedBytes(kOwnKey, body, ".txt"));
    OpenWorking("c:\\docs\\letter.vsx");
    script.ClearRecords();
    if (!c.done) script.PushKey('y');
    script.PushKey('x');
    ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
    EXPECT_EQ(FrameWith("Overwrite (Y/N) ?") != nullptr, !c.done);
    EXPECT_NE(FrameWith("Decryption is completed!"), nullptr);
    EXPECT_EQ(ReadFile(driveC + "/docs/letter.txt"), body);
    EXPECT_EQ(Listing(driveC + "/docs"), std::vector<std::string>{"letter.txt"});
    EXPECT_EQ(WorkingFile.file.dos, "c:\\docs\\letter.txt");
    // The key that closes the completion box.
    EXPECT_EQ(script.PendingKeys(), 1u);
    script.ReadKey(CurrentScreen());
  }
}

TEST_F(DecryptCommandTest, TheEncryptedFileItselfIsNeverTheOutput) {
  // Stored extension .VSX: the first output name is the encrypted file.
  WriteFile(workDir + "/self.VSX", EncryptedBytes(kOwnKey, "inside", ".VSX"));
  OpenWorking("self.VSX");
  script.PushKey('Y');  // refused: the name box follows
  script.PushLine("self.out");
  script.PushKey('x');
  ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
  EXPECT_TRUE(script.FrameShowed("SAVE FILE AS"));
  EXPECT_EQ(ReadFile(workDir + "/self.out"), "inside");
  // The encrypted file is gone only because its text has reached self.out; no third file is left.
  EXPECT_EQ(Listing(workDir), std::vector<std::string>{"self.out"});
}

// A stored extension that makes a name too long for the folder is no reason
// to stop: the name box asks for another name,
// and there is no question first.
TEST_F(DecryptCommandTest, ANameTheFileSystemCannotGiveLeadsToTheNameBox) {
  const std::string extension = "." + std::string(252, 'e');
  WriteFile(driveC + "/docs/letter.vsx", EncryptedBytes(kOwnKey, "body", extension));
  OpenWorking("c:\\docs\\letter.vsx");
  script.PushLine("short.txt");
  script.PushKey('x');
  ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
  EXPECT_TRUE(script.FrameShowed("SAVE FILE AS"));
  EXPECT_FALSE(script.FrameShowed("Overwrite (Y/N) ?"));
  EXPECT_EQ(Listing(driveC + "/docs"), std::vector<std::string>{"short.txt"});
  EXPECT_EQ(ReadFile(driveC + "/docs/short.txt"), "body");
  EXPECT_EQ(WorkingFile.file.dos, "c:\\docs\\short.txt");
}

TEST_F(DecryptCommandTest, AFailureLeavesTheEncryptedFileAndNoWorkFile) {
  const std::string encrypted = EncryptedBytes(kOwnKey, SampleBody(5000), ".txt");
  WriteFile(driveC + "/docs/letter.vsx", encrypted);
  WriteFile(driveC + "/docs/letter.txt", "old");
  // With unnamed files and with the named work files of file systems that
  // lack them.
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed work file" : "named work file");
    UseUnnamedFiles(unnamed);
    OpenWorking("c:\\docs\\letter.vsx");
    script.PushKey('n');
    script.PushLine("c:\\missing\\letter.txt");  // a folder that does not exist
    const auto before = Snapshot();
    EXPECT_EQ(Run(DecryptFileCommand), 3) << LastErrorLine();  // path not found
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(WorkingFile.file.dos, "c:\\docs\\letter.vsx");
  }
}

TEST_F(DecryptCommandTest, AReadOnlyFileIsNotReplacedEvenAfterY) {
  WriteFile(driveC + "/docs/letter.vsx", EncryptedBytes(kOwnKey, "new", ".txt"));
  WriteFile(driveC + "/docs/letter.txt", "old");
  std::filesystem::permissions(driveC + "/docs/letter.txt", std::filesystem::perms::owner_read);
  OpenWorking("c:\\docs\\letter.vsx");
  script.PushKey('Y');
  const auto before = Snapshot();
  EXPECT_EQ(Run(DecryptFileCommand), 5) << LastErrorLine();  // access denied
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(WorkingFile.file.dos, "c:\\docs\\letter.vsx");
}

TEST_F(DecryptCommandTest, NamedWorkFilesLeaveNothingBehind) {
  // Named work files can be seen in a listing, so this setting is the one under which a forgotten
  // file would show.
  UseUnnamedFiles(false);
  WriteFile(driveC + "/docs/letter.vsx", EncryptedBytes(kOwnKey, "body", ".txt"));
  WriteFile(driveC + "/docs/letter.txt", "old");
  OpenWorking("c:\\docs\\letter.vsx");
  script.PushKey('n');
  script.PushLine("new.txt");  // the second decoding, into a second work file
  script.PushKey('x');
  ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
  // The encrypted file has gone as after any success, and the existing letter.txt and the typed
  // new.txt are all that remains of two decodings.
  EXPECT_EQ(Listing(driveC + "/docs"), (std::vector<std::string>{"letter.txt", "new.txt"}));
  EXPECT_EQ(ReadFile(driveC + "/docs/new.txt"), "body");
}

TEST_F(DecryptCommandTest, AMissingEncryptedFileIsARunTimeError) {
  OpenWorking("gone.vsx");
  EXPECT_EQ(Run(DecryptFileCommand), 2);
  EXPECT_EQ(WorkingFile.file.dos, "gone.vsx");
}

TEST_F(DecryptCommandTest, OnlyThePrivateKeyCellsCount) {
  // The recipient is the public key the file is encrypted for; match says whether the key file, as
  // changed, still undoes to that key.
  struct Case {
    const char* name;
    std::string keyFile;
    KeyBits recipient;
    bool match;
  };
  // Dropping the first 44 bytes leaves the cells without the first line, so that other first lines
  // can be put before the same key.
  const std::string cells = PrivateKeyFileBytes(DerivePrivateKey(kOwnKey)).substr(44);
  const Case cases[] = {
      {"a changed first line", "VSX 9.9--edited\r\n" + cells, kOwnKey, true},
      {"a first line ended by LF alone", "header\n" + cells, kOwnKey, true},
      {"changed cells", std::string(kPrivateKeyHeader) + "\r\n" + std::string(64, 'A'), kOwnKey,
       false},
      // Missing cells are 0, which undoes to the public bit 1.
      {"no cells at all", std::string(kPrivateKeyHeader) + "\r\n", KeyOf(std::string(64, '1')),
       true},
      {"no cells, other key", std::string(kPrivateKeyHeader) + "\r\n", kOwnKey, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.ClearRecords();
    // This replaces the key file from SetUp, so each round is judged by its own first line and
    // cells.
    WriteFile(Host(kPrivateKeyPath), c.keyFile);
    WriteFile(workDir + "/letter.vsx", EncryptedBytes(c.recipient, "secret", ".txt"));
    OpenWorking("letter.vsx");
    // Only a match reaches the completion box. After a mismatch nothing reads or waits for a key,
    // and an extra one would remain for the next round.
    if (c.match) script.PushKey('x');
    ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
    EXPECT_EQ(script.FrameShowed("Match Confirmed!"), c.match);
    EXPECT_EQ(script.FrameShowed("MisMatch!"), !c.match);
    // Exactly one of the two files may exist afterwards: the decrypted one after a match, the
    // encrypted one after a mismatch.
    EXPECT_EQ(Exists(workDir + "/letter.txt"), c.match);
    EXPECT_EQ(Exists(workDir + "/letter.vsx"), !c.match);
    if (c.match) script.ReadKey(CurrentScreen());
    // A letter.txt left behind would bring up the overwrite question in the next matching round.
    // After a mismatch there is nothing to remove, and remove merely returns false.
    std::filesystem::remove(workDir + "/letter.txt");
  }
}

}  // namespace
}  // namespace vsx
