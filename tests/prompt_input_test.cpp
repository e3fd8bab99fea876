// Typed input at every prompt of the program, as tables. Each line is typed
// as a terminal sends it (UTF-8 and control bytes) and goes through the key
// decoder into the scripted console, so both layers are in play: what CP437
// has arrives as its byte, what it lacks is dropped, control keys do not
// reach the line, and at most 126 characters are taken.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/working_file_commands.h"
#include "console/console.h"
#include "console/key_decoder.h"
#include "crypt/crypt_commands.h"
#include "keys/address_book_commands.h"
#include "keys/bits/key_bits.h"
#include "keys/data/private_key_file.h"
#include "keys/new_public_key_command.h"
#include "state/working_file.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

const std::string k126(126, 'n');
const std::string k130(130, 'n');

class PromptInputTest : public ProgramTest {
 protected:
  // Types `utf8` on a terminal: its bytes through the key decoder, the
  // codes into the script.
  void Type(std::string_view utf8) {
    KeyDecoder decoder;
    std::vector<int> keys;
    DecodeKeys(decoder, utf8, 1000, keys);
    DecodeKeys(decoder, {}, kEscTimeoutMilliseconds, keys);
    for (const int key : keys) script.PushKey(key);
  }
  void TypeLine(std::string_view utf8) {
    Type(utf8);
    Type("\r");
  }

  void MakeKeysAndBook() {
    KeyBits key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i % 3 == 0);
    MakeUserWithOwnRecord("Ann", key);
  }
};

// --- File > Open file -------------------------------------------------------

struct OpenCase {
  const char* typed;                 // UTF-8 as the terminal sends it
  std::optional<std::string> opens;  // the working file's name (CP437), or not found
};

TEST_F(PromptInputTest, OpenFileTakesOnlyAPathToAFile) {
  WriteFile(workDir + "/letter.txt", "abc");
  WriteFile(workDir + "/\xc3\xa9t\xc3\xa9.txt", "summer");  // été.txt
  WriteFile(workDir + "/" + k126, "long");
  ASSERT_EQ(symlink("letter.txt", (workDir + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("../c", (workDir + "/dirlink").c_str()), 0);
  ASSERT_EQ(symlink("gone.txt", (workDir + "/dangling.txt").c_str()), 0);
  ASSERT_EQ(mkdir((workDir + "/folder").c_str(), 0700), 0);
  WriteFile(workDir + "/uro.txt", "not the one typed");

  const OpenCase cases[] = {
      {"", std::nullopt},
      {"letter.txt", "letter.txt"},
      {"let\x01t\x02"
       "er.txt\t",
       "letter.txt"},                              // control keys never reach the line
      {"\xc3\xa9t\xc3\xa9.txt", "\x82t\x82.txt"},  // CP437 has é
      {"\xe2\x82\xacuro.txt", "uro.txt"},          // it lacks €, which is dropped
      {"\xf0\x9f\x98\x80", std::nullopt},          // and an emoji
      {k126.c_str(), k126},
      {k130.c_str(), k126},  // the line keeps 126 characters
      {"folder", std::nullopt},
      {"c:\\vsx10", std::nullopt},
      {"c:", std::nullopt},
      {"nofolder\\letter.txt", std::nullopt},
      {"d:\\letter.txt", std::nullopt},  // no drive D:
      {"D:letter.txt", std::nullopt},
      {"..\\work\\letter.txt", "..\\work\\letter.txt"},
      {"../work/letter.txt", "../work/letter.txt"},
      {"folder\\..\\letter.txt", "folder\\..\\letter.txt"},
      {"link.txt", "link.txt"},
      {"dirlink", std::nullopt},
      {"dangling.txt", std::nullopt},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.typed);
    ResetWorkingFile();
    WorkingFile.file = Resolve("before.txt");
    TypeLine(c.typed);
    ASSERT_EQ(Run(OpenFileCommand), std::nullopt) << LastErrorLine();
    EXPECT_EQ(script.PendingKeys(), 0u);
    if (c.opens) {
      EXPECT_EQ(WorkingFile.file.dos, *c.opens);
      EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kYes);
    } else {
      // A path that names no file leaves the earlier one open.
      EXPECT_EQ(WorkingFile.file.dos, "before.txt");
      EXPECT_TRUE(script.FrameShowed("--->  FILE NOT FOUND  <---", 13));
    }
    script.ClearRecords();
  }
}

// --- File > New Public Key: the user name ------------------------------------

struct NameCase {
  const char* typed;
  std::optional<std::string> stored;  // line 1 of the personal data file; none: refused
};

TEST_F(PromptInputTest, NewUserNameIsStoredInCp437OrRefusedWithABox) {
  const std::string k20(20, 'n');
  const NameCase cases[] = {
      {"Ann", "Ann"},
      {"A\x01n\x1an", "Ann"},              // control keys never reach the line
      {"Ren\xc3\xa9", "Ren\x82"},          // CP437 has é
      {"\xe2\x82\xac\xe2\x84\xa2x", "x"},  // it lacks € and ™
      {k20.c_str(), k20},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Cent\xc2\xa2", std::nullopt},  // ¢ becomes the header's separator
      {k130.c_str(), std::nullopt},    // never cut to fit
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string before = Exists(Host("c:\\vsx10\\pdata.dat"))
                                   ? ReadFile(Host("c:\\vsx10\\pdata.dat"))
                                   : std::string();
    Type("y");
    TypeLine(c.typed);
    if (!c.stored) Type("\033");  // Esc at the box keeps the old pair
    ASSERT_EQ(Run(NewPublicKeyCommand), std::nullopt) << LastErrorLine();
    EXPECT_EQ(script.PendingKeys(), 0u);
    EXPECT_EQ(script.FrameShowed("Error in user name!"), !c.stored);
    if (!c.stored) {
      const std::string after = Exists(Host("c:\\vsx10\\pdata.dat"))
                                    ? ReadFile(Host("c:\\vsx10\\pdata.dat"))
                                    : std::string();
      EXPECT_EQ(after, before);
      EXPECT_TRUE(MainScreenShown());
      script.ClearRecords();
      continue;
    }
    const std::string file = ReadFile(Host("c:\\vsx10\\pdata.dat"));
    EXPECT_EQ(file.substr(0, file.find("\r\n")), *c.stored);
    EXPECT_EQ(file.size(), c.stored->size() + 2 + 2 * (32 + 2));
    EXPECT_EQ(ReadFile(Host("c:\\vsx.dat")).size(), kPrivateKeyFileSize);
    script.ClearRecords();
  }
}

TEST_F(PromptInputTest, ARefusedNewUserNameIsRetypedAfterAnyOtherKey) {
  Type("y");
  TypeLine("Cent\xc2\xa2");
  Type(" ");
  TypeLine("Cent");
  ASSERT_EQ(Run(NewPublicKeyCommand), std::nullopt) << LastErrorLine();
  const std::string file = ReadFile(Host("c:\\vsx10\\pdata.dat"));
  EXPECT_EQ(file.substr(0, file.find("\r\n")), "Cent");
}

// --- Keys > Add a record -----------------------------------------------------

const std::string kKey0(64, '0');
const std::string kKey01 = std::string(32, '0') + std::string(32, '1');

struct RecordCase {
  const char* intent;
  // Lines; "<paste>TEXT" pastes, "<esc>" is Esc and "<key>" another key.
  std::vector<std::string> typed;
  std::string appended;       // to the book; empty: nothing
  const char* box = nullptr;  // a refusal box that showed
  std::string keyRow = {};    // row 14 as some frame showed it, when given
};

TEST_F(PromptInputTest, AddARecordTakesOnlyAStorableNameAndKey) {
  const std::string k21(21, 'n');
  const RecordCase cases[] = {
      {"a name and key", {"Bob", kKey0}, "Bob\r\n" + kKey0 + "\r\n"},
      {"a terminal's Backspace is DEL; control keys never reach the line",
       {"Bx\x7fob", "01\x03" + kKey0.substr(2)},
       "Bob\r\n01" + kKey0.substr(2) + "\r\n"},
      {"UTF-8 as CP437, quotes CP437 lacks dropped",
       {"Z\xc3\xbcrich", "\xe2\x80\x9c" + kKey01 + "\xe2\x80\x9d"},
       "Z\x81rich\r\n" + kKey01 + "\r\n"},
      {"a key typed in groups is stored as its digits",
       {"Cy", kKey01.substr(0, 32) + " " + kKey01.substr(32)},
       "Cy\r\n" + kKey01 + "\r\n"},
      {"a key pasted as the Personal Information box shows it lands whole",
       {"Di", "<paste>" + kKey01.substr(0, 32) + "\n" + kKey01.substr(32) + "\n", ""},
       "Di\r\n" + kKey01 + "\r\n"},
      {"its two lines copied off the box, the second indented, echo within the border",
       {"Do", "<paste>" + kKey01.substr(0, 32) + "\n" + std::string(15, ' ') + kKey01.substr(32),
        ""},
       "Do\r\n" + kKey01 + "\r\n",
       nullptr,
       "║Public Key: " + kKey01 + "  ║"},
      {"an empty name is refused; Esc cancels", {"", "<esc>"}, "", "Error in user name!"},
      {"21 characters are refused, not cut", {k21, "<esc>"}, "", "Error in user name!"},
      {"a wrong key is refused and retyped with the name kept",
       {"Ed", "12345abc", "<key>", kKey0},
       "Ed\r\n" + kKey0 + "\r\n",
       "Error in associate's public key!"},
      {"63 digits; Esc cancels",
       {"Fa", kKey0.substr(1), "<esc>"},
       "",
       "Error in associate's public key!"},
      {"an empty key", {"Gu", "", "<esc>"}, "", "Error in associate's public key!"},
  };
  std::string book;
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.intent);
    for (const std::string& line : c.typed) {
      if (line == "<esc>") {
        Type("\033");
      } else if (line == "<key>") {
        Type("r");
      } else if (line.starts_with("<paste>")) {
        script.PushPaste(line.substr(7));
      } else {
        TypeLine(line);
      }
    }
    ASSERT_EQ(Run(AddRecordCommand), std::nullopt) << LastErrorLine();
    EXPECT_EQ(script.PendingKeys(), 0u);
    book += c.appended;
    const std::string path = Host("c:\\vsx10\\records.dat");
    EXPECT_EQ(Exists(path) ? ReadFile(path) : std::string(), book);
    if (c.box) {
      EXPECT_TRUE(script.FrameShowed(c.box)) << c.box;
    }
    EXPECT_EQ(script.FrameShowed("ERROR"), c.box != nullptr);
    if (!c.keyRow.empty()) {
      EXPECT_TRUE(script.FrameShowed(c.keyRow, 14)) << c.keyRow;
    }
    EXPECT_TRUE(MainScreenShown());
    script.ClearRecords();
  }
}

// --- Decrypt file from...: the name box --------------------------------------

struct SaveAsCase {
  const char* typed;                // after N to the question about letter.txt
  std::string created;              // host path below the test folder, if one is made
  std::optional<int> error;         // the run-time error, if the run ends in one
  const char* thenTyped = nullptr;  // what is typed next, when the box asks again
};

TEST_F(PromptInputTest, SaveAsNameIsAPathOrABareNameBesideTheEncryptedFile) {
  MakeKeysAndBook();
  WriteFile(workDir + "/letter.txt", "the letter");
  WorkingFile.file = Resolve("letter.txt");
  Type("\rY\r");  // the record, confirm, done
  ASSERT_EQ(Run(EncryptFileCommand), std::nullopt) << LastErrorLine();
  const std::string encrypted = ReadFile(workDir + "/letter.VSX");
  ASSERT_FALSE(encrypted.empty());
  // Another letter under the name: the very one would count as restored.
  WriteFile(workDir + "/letter.txt", "another letter");
  ASSERT_EQ(mkdir((workDir + "/folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("other.txt", (workDir + "/link.txt").c_str()), 0);

  const SaveAsCase cases[] = {
      {"copy.txt", "work/copy.txt", std::nullopt},
      {"", "work/copy.txt", std::nullopt, "copy.txt\r"},  // an empty line asks again
      {"c\x01o\x02py.txt", "work/copy.txt", std::nullopt},
      {"r\xc3\xa9sum\xc3\xa9.txt", "work/r\xc3\xa9sum\xc3\xa9.txt", std::nullopt},
      {"\xe2\x82\xac"
       "copy.txt",
       "work/copy.txt", std::nullopt},
      {k130.c_str(), "work/" + k126, std::nullopt},
      {"folder\\copy.txt", "work/folder/copy.txt", std::nullopt},
      {"..\\copy.txt", "copy.txt", std::nullopt},
      {"c:\\vsx10\\copy.txt", "c/vsx10/copy.txt", std::nullopt},
      // A folder is taken: the question again, and N leads to the box.
      {"folder", "work/copy.txt", std::nullopt, "ncopy.txt\r"},
      // So is a link that leads nowhere: it is not replaced either.
      {"link.txt", "work/copy.txt", std::nullopt, "ycopy.txt\r"},
      {"nofolder\\copy.txt", "", 3},
      {"d:\\copy.txt", "", 3},
  };
  for (const SaveAsCase& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteFile(workDir + "/letter.VSX", encrypted);
    WorkingFile.file = Resolve("letter.VSX");
    Type("n");
    TypeLine(c.typed);
    if (c.thenTyped != nullptr) Type(c.thenTyped);
    Type("\r");  // the Done box
    const std::optional<int> stop = Run(DecryptFileCommand);
    EXPECT_EQ(stop, c.error) << LastErrorLine();
    EXPECT_EQ(ReadFile(workDir + "/letter.txt"), "another letter");
    if (c.error) {
      // Nothing is made and the encrypted file stays.
      EXPECT_EQ(ReadFile(workDir + "/letter.VSX"), encrypted);
      EXPECT_EQ(Listing(workDir),
                (std::vector<std::string>{"folder", "letter.VSX", "letter.txt", "link.txt"}));
    } else {
      EXPECT_FALSE(Exists(workDir + "/letter.VSX"));
      const std::string made = tempRoot + "/" + c.created;
      EXPECT_EQ(ReadFile(made), "the letter");
      unlink(made.c_str());
    }
    // Only the key for the Done box is left: the Done box leaves it for the
    // main screen, and a run-time error comes before the box.
    EXPECT_EQ(script.PendingKeys(), 1u);
    while (script.PendingKeys() > 0) script.ReadKey(CurrentScreen());
  }
}

}  // namespace
}  // namespace vsx
