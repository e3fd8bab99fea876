// The encrypt and decrypt cores on their own, as the command line calls
// them: no console, every decision passed in. What the menus show around
// them is in the command tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "crypt/core/decrypt_core.h"
#include "crypt/core/earlier_output.h"
#include "crypt/core/encrypt_core.h"
#include "crypt/core/output_names.h"
#include "crypt/format/encrypted_header.h"
#include "dos/file_operations.h"
#include "dos/random_source.h"
#include "keys/data/key_pair.h"
#include "keys/data/private_key_file.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;
using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;

// A row's file, or nothing for no open file.
std::optional<ResolvedPath> Named(const std::optional<std::string>& dosPath) {
  if (!dosPath) return std::nullopt;
  return Resolve(*dosPath);
}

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
  ASSERT_EQ(EncryptFile(Resolve("letter.txt"), own, {.progress = Every(reports)}).result,
            EncryptResult::kDone);
  EXPECT_EQ(reports, (Reports{{1, 3}, {2, 3}, {3, 3}, {3, 3}}));
  EXPECT_EQ(ReadFile(Host("letter.txt")), "abc");
  ASSERT_TRUE(Exists(Host("letter.VSX")));

  // Another file of that name: without leave to replace it nothing moves.
  WriteFile(Host("letter.txt"), "old");
  const auto before = Snapshot();
  const DecryptOutcome refused = DecryptFile(
      Resolve("letter.VSX"), AfterDecryption::kEraseEncrypted, {.naming = WithoutAsking(false)});
  EXPECT_EQ(refused.result, DecryptResult::kNameInUse);
  EXPECT_EQ(refused.outputName.dos, "letter.txt");
  EXPECT_FALSE(refused.alreadyRestored);
  EXPECT_EQ(Snapshot(), before);

  reports.clear();
  const DecryptOutcome done =
      DecryptFile(Resolve("letter.VSX"), AfterDecryption::kEraseEncrypted,
                  {.naming = WithoutAsking(true)}, {.progress = LastOnly(reports)});
  EXPECT_EQ(done.result, DecryptResult::kDone);
  EXPECT_EQ(done.outputName.dos, "letter.txt");
  EXPECT_EQ(ReadFile(Host("letter.txt")), "abc");
  EXPECT_EQ(reports, (Reports{{3, 3}}));
  EXPECT_EQ(Listing(workDir), std::vector<std::string>{"letter.txt"});

  // The plain file itself, as a run stopped before its erase leaves it: done
  // without leave to replace anything, the encrypted file erased.
  ASSERT_EQ(EncryptFile(Resolve("letter.txt"), own).result, EncryptResult::kDone);
  const DecryptOutcome again = DecryptFile(Resolve("letter.VSX"), AfterDecryption::kEraseEncrypted,
                                           {.naming = WithoutAsking(false)});
  EXPECT_EQ(again.result, DecryptResult::kDone);
  EXPECT_TRUE(again.alreadyRestored);
  EXPECT_EQ(ReadFile(Host("letter.txt")), "abc");
  EXPECT_EQ(Listing(workDir), std::vector<std::string>{"letter.txt"});
}

// The names are those of the run itself, however the folder changes after
// it: a source that goes while it is encrypted is read to its end from the
// open file, and what was made is still named.
TEST_F(CryptCoresTest, AnEncryptionReturnsTheNamesItUsed) {
  WriteFile(Host("letter.txt"), "abc");
  WriteFile(Host("taken.txt"), "abc");
  WriteFile(Host("taken.VSX"), "someone else's");
  const EncryptOutcome taken = EncryptFile(Resolve("taken.txt"), own);
  EXPECT_EQ(taken.result, EncryptResult::kNameInUse);
  EXPECT_EQ(taken.names.encrypted.dos, "taken.VSX");

  const EncryptOutcome done = EncryptFile(
      Resolve("letter.txt"), own,
      {.headerWritten = [](const EncryptedHeader&) { EraseFile(Resolve("letter.txt")); }});
  EXPECT_EQ(done.result, EncryptResult::kDone);
  EXPECT_EQ(done.names.found, "letter.txt");
  EXPECT_EQ(done.names.encrypted.dos, "letter.VSX");
  EXPECT_TRUE(Exists(Host("letter.VSX")));
  EXPECT_FALSE(Exists(Host("letter.txt")));
}

TEST_F(CryptCoresTest, BodiesOfSeveralBlocksComeBackWholeAndKeptWhenAsked) {
  std::string plain(2 * kBodyBlockSize + 12345, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 31 + i / 977);
  WriteFile(Host("big.dat"), plain);
  ASSERT_EQ(EncryptFile(Resolve("big.dat"), own).result, EncryptResult::kDone);
  EraseFile(Resolve("big.dat"));
  const std::string encrypted = ReadFile(Host("big.VSX"));

  Reports reports;
  const DecryptOutcome done =
      DecryptFile(Resolve("big.VSX"), AfterDecryption::kKeepEncrypted,
                  {.naming = WithoutAsking(false)}, {.progress = LastOnly(reports)});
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
  const std::string longName = std::string(253, 'x') + ".t";  // its .VSX name is not
  WriteFile(Host(longName), "abc");
  struct Case {
    std::optional<std::string> source;  // nothing: no file is open
    EncryptRecipient recipient;
    EncryptResult result;
  };
  const Case cases[] = {
      {"old.VSX", own, EncryptResult::kAlreadyEncrypted},
      {std::nullopt, own, EncryptResult::kNoOpenFile},
      {"letter.txt", {"Bob", kOwnDigits.substr(1)}, EncryptResult::kBadRecipientKey},
      {"letter.txt", {"Bob", kOwnDigits.substr(1) + " "}, EncryptResult::kBadRecipientKey},
      {"letter.txt", {"Bo\x9b", kOwnDigits}, EncryptResult::kUnwritableName},
      {"taken.txt", own, EncryptResult::kNameInUse},
      {longName, own, EncryptResult::kNameUnfit},
  };
  const auto before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.value_or("no file") + " to " + c.recipient.userName);
    EXPECT_EQ(EncryptFile(Named(c.source), c.recipient).result, c.result);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(CryptCoresTest, DecryptRefusalsLeaveEveryFileAsItWas) {
  WriteFile(Host("mine.txt"), "for me");
  WriteFile(Host("theirs.txt"), "for another");
  ASSERT_EQ(EncryptFile(Resolve("mine.txt"), own).result, EncryptResult::kDone);
  ASSERT_EQ(EncryptFile(Resolve("theirs.txt"), {"Bob", kOtherDigits}).result, EncryptResult::kDone);
  EraseFile(Resolve("mine.txt"));
  struct Case {
    std::optional<std::string> name;  // nothing: no file is open
    DecryptResult result;
  };
  const Case cases[] = {
      {std::nullopt, DecryptResult::kNoEncryptedFile},
      {"theirs.txt", DecryptResult::kNoEncryptedFile},
      {"theirs.VSX", DecryptResult::kKeysMismatch},
  };
  auto before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.value_or("no file"));
    const DecryptOutcome outcome = DecryptFile(Named(c.name), AfterDecryption::kEraseEncrypted,
                                               {.naming = WithoutAsking(true)});
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.notEncrypted.fault, HeaderFault::kNotEncrypted);
    EXPECT_EQ(Snapshot(), before);
  }
  EraseFile(Resolve(kPrivateKeyPath));
  before = Snapshot();
  EXPECT_EQ(DecryptFile(Resolve("mine.VSX"), AfterDecryption::kEraseEncrypted,
                        {.naming = WithoutAsking(true)})
                .result,
            DecryptResult::kNoPrivateKey);
  EXPECT_EQ(Snapshot(), before);
}

// The output takes the very file that was checked and agreed to, though
// another file takes, meanwhile, the name that the same DOS path finds
// first: here "other.txt" appears beside the "OTHER.TXT" that "c:\other.txt"
// found by its case, and "letter.txt" beside a read-only "LETTER.TXT".
TEST_F(CryptCoresTest, TheFileAgreedToIsTheFileReplaced) {
  WriteFile(Host("c:\\letter.txt"), "abc");
  ASSERT_EQ(EncryptFile(Resolve("c:\\letter.txt"), own).result, EncryptResult::kDone);
  // Not what the .VSX restores, which would count as restored already.
  WriteFile(Host("c:\\letter.txt"), "old");
  // Another name in the same folder, asked for when the first is refused.
  WriteFile(driveC + "/OTHER.TXT", "agreed to");
  const OutputNaming other{.mayOverwrite =
                               [this](const std::string& name) {
                                 if (name != "c:\\other.txt") return false;
                                 WriteFile(driveC + "/other.txt", "never asked about");
                                 return true;
                               },
                           .askName = [] { return Resolve("c:\\other.txt"); }};
  ASSERT_EQ(
      DecryptFile(Resolve("c:\\letter.VSX"), AfterDecryption::kKeepEncrypted, {.naming = other})
          .result,
      DecryptResult::kDone);
  EXPECT_EQ(ReadFile(driveC + "/OTHER.TXT"), "abc");
  EXPECT_EQ(ReadFile(driveC + "/other.txt"), "never asked about");

  // The first name, found by its case, is a read-only file, which stays.
  std::filesystem::rename(driveC + "/letter.txt", driveC + "/LETTER.TXT");
  chmod((driveC + "/LETTER.TXT").c_str(), 0444);
  const OutputNaming first{.mayOverwrite = [this](const std::string&) {
    WriteFile(driveC + "/letter.txt", "writable");
    return true;
  }};
  const std::optional<int> code = Run([&] {
    DecryptFile(Resolve("c:\\letter.VSX"), AfterDecryption::kKeepEncrypted, {.naming = first});
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(ReadFile(driveC + "/LETTER.TXT"), "old");
  EXPECT_EQ(ReadFile(driveC + "/letter.txt"), "writable");
}

// The body is exactly the length measured when the file was opened: a file
// that another program cuts or extends meanwhile gives nothing, and the
// file read stays.
TEST_F(CryptCoresTest, AFileThatChangesLengthWhileReadIsRunTimeError100) {
  std::string plain(2 * kBodyBlockSize + 100, 'p');
  WriteFile(Host("big.dat"), plain);
  ASSERT_EQ(EncryptFile(Resolve("big.dat"), own).result, EncryptResult::kDone);
  const std::string encrypted = ReadFile(Host("big.VSX"));
  ASSERT_EQ(unlink(Host("big.VSX").c_str()), 0);
  struct Case {
    const char* what;
    bool encrypt;
    std::function<void(const std::string& path)> change;
  };
  const auto cut = [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 10), 0); };
  const auto cutOne = [](const std::string& path) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_EQ(truncate(path.c_str(), st.st_size - 1), 0);
  };
  const auto grow = [](const std::string& path) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_EQ(truncate(path.c_str(), st.st_size + 3 * kBodyBlockSize), 0);
  };
  const Case cases[] = {
      {"source cut", true, cut},
      {"source one byte short", true, cutOne},
      {"source grows", true, grow},
      {"encrypted file cut", false, cut},
      {"encrypted one byte short", false, cutOne},
      {"encrypted file grows", false, grow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Host("big.dat"), plain);
    if (!c.encrypt) {
      WriteFile(Host("big.VSX"), encrypted);
      ASSERT_EQ(unlink(Host("big.dat").c_str()), 0);
    }
    const std::string changed = Host(c.encrypt ? "big.dat" : "big.VSX");
    bool once = false;
    const BodyProgress progress{[] { return true; },
                                [&](std::int64_t, std::int64_t) {
                                  if (!std::exchange(once, true)) c.change(changed);
                                }};
    const std::optional<int> code = Run([&] {
      if (c.encrypt) {
        EncryptFile(Resolve("big.dat"), own, {.progress = progress});
      } else {
        DecryptFile(Resolve("big.VSX"), AfterDecryption::kEraseEncrypted,
                    {.naming = WithoutAsking(false)}, {.progress = progress});
      }
    });
    EXPECT_EQ(code, std::optional<int>(100)) << LastErrorLine();
    EXPECT_TRUE(once);
    // Only the file read is left, as the other program made it.
    EXPECT_EQ(Listing(workDir), std::vector<std::string>{c.encrypt ? "big.dat" : "big.VSX"});
    std::filesystem::remove(changed);
  }
}

// The header repeats the source's first three bytes, a shorter source
// padded with any bytes, so only as many as the body holds are compared: a
// body that decodes to others is refused as damaged, with nothing made, no
// run-time error and the encrypted file kept; another writer's padding, or a
// file cut short (which the format cannot tell), decrypts.
TEST_F(CryptCoresTest, ABodyIsHeldToTheLeadingBytesItHolds) {
  struct Case {
    std::string plain;
    int cut = 0;           // bytes taken off the end of the encrypted file
    int flipAt = -1;       // a body byte changed, or none
    int padAt = -1;        // a leading byte past a short source set to 'Z', or none
    const char* restored;  // nothing: refused as damaged
  };
  const Case cases[] = {
      {"", 0, -1, -1, ""},
      {"a", 0, -1, -1, "a"},
      {"ab", 0, -1, -1, "ab"},
      {"abcdef", 0, -1, -1, "abcdef"},
      {"ab", 0, -1, 2, "ab"},     // a two-byte source padded by another writer
      {"a", 0, -1, 1, "a"},       // a one-byte source, likewise
      {"", 0, -1, 0, ""},         // an empty one
      {"abcdef", 6, -1, -1, ""},  // cut just after the header: restores short
      {"abcdef", 5, -1, -1, "a"},
      {"abcdef", 4, -1, -1, "ab"},
      {"ab", 1, -1, -1, "a"},
      {"abcdef", 0, 0, -1, nullptr},  // the first body byte changed
      {"abcdef", 0, 2, -1, nullptr},  // the third
      {"ab", 0, 1, -1, nullptr},      // the last of a short body
      {"ab", 0, -1, 1, nullptr},      // a leading byte the body holds, changed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.plain << "' cut " << c.cut << " flip " << c.flipAt
                                      << " pad " << c.padAt);
    WriteFile(Host("note.txt"), c.plain);
    ASSERT_EQ(EncryptFile(Resolve("note.txt"), own).result, EncryptResult::kDone);
    ASSERT_EQ(unlink(Host("note.txt").c_str()), 0);
    std::string encrypted = ReadFile(Host("note.VSX"));
    // The leading bytes stand before a separator, ".txt" and a separator.
    const std::size_t leading = encrypted.size() - c.plain.size() - 6 - kLeadingByteCount;
    if (c.padAt >= 0) encrypted[leading + static_cast<std::size_t>(c.padAt)] = 'Z';
    encrypted.resize(encrypted.size() - static_cast<std::size_t>(c.cut));
    if (c.flipAt >= 0) encrypted[encrypted.size() - c.plain.size() + c.flipAt] ^= 1;
    WriteFile(Host("note.VSX"), encrypted);
    std::optional<DecryptOutcome> outcome;
    const std::optional<int> code = Run([&] {
      outcome = DecryptFile(Resolve("note.VSX"), AfterDecryption::kEraseEncrypted,
                            {.naming = WithoutAsking(false)});
    });
    ASSERT_EQ(code, std::nullopt) << LastErrorLine();
    if (c.restored) {
      EXPECT_EQ(outcome->result, DecryptResult::kDone);
      EXPECT_EQ(Listing(workDir), std::vector<std::string>{"note.txt"});
      EXPECT_EQ(ReadFile(Host("note.txt")), c.restored);
    } else {
      EXPECT_EQ(outcome->result, DecryptResult::kDamaged);
      EXPECT_EQ(Listing(workDir), std::vector<std::string>{"note.VSX"});
      EXPECT_EQ(ReadFile(Host("note.VSX")), encrypted);
    }
    unlink(Host("note.VSX").c_str());
    unlink(Host("note.txt").c_str());
  }
}

TEST_F(CryptCoresTest, TheEncryptedFileIsNoWiderThanItsSource) {
  struct Case {
    mode_t umask;
    mode_t source;
    mode_t encrypted;
  };
  const Case cases[] = {
      {000, 0600, 0600}, {000, 0664, 0664}, {022, 0600, 0600}, {022, 0666, 0644},
      {022, 0640, 0640}, {077, 0644, 0600}, {077, 0400, 0400},
  };
  const mode_t saved = umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::oct << "umask " << c.umask << ", source " << c.source);
    umask(c.umask);
    WriteFile(Host("letter.txt"), "abc");
    ASSERT_EQ(chmod(Host("letter.txt").c_str(), c.source), 0);
    EXPECT_EQ(EncryptFile(Resolve("letter.txt"), own).result, EncryptResult::kDone);
    struct stat st {};
    ASSERT_EQ(stat(Host("letter.VSX").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.encrypted);
    ASSERT_EQ(unlink(Host("letter.VSX").c_str()), 0);
    ASSERT_EQ(unlink(Host("letter.txt").c_str()), 0);
  }
  umask(saved);
}

// What a rerun finds at its output's name, made from the output a run of
// this user's left there, and what the rerun must make of it.
struct AtTheName {
  const char* what;
  std::function<void(const std::string& output)> make;
  EarlierOutput verdict;
};

// A run stopped between naming its output and its end is finished by the
// same run again (decrypt: the .VSX erased; encrypt: told done), but only
// where the file at the name could be that run's output; anything else is
// refused and every file stays as it was: a rerun never erases a .VSX on
// the strength of bytes that anyone who can read it could have placed.
class RerunTest : public CryptCoresTest {
 protected:
  void ExpectRerunsFind(const std::vector<AtTheName>& cases) {
    std::string plain(kBodyBlockSize + 1000, '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + i / 251);
    for (const bool decrypt : {true, false}) {
      for (const AtTheName& c : cases) {
        SCOPED_TRACE(std::string(decrypt ? "decrypt, " : "encrypt, ") + c.what);
        for (const auto& entry : std::filesystem::directory_iterator(workDir)) {
          std::filesystem::remove(entry.path());
        }
        WriteFile(Host("letter.txt"), plain);
        ASSERT_EQ(chmod(Host("letter.txt").c_str(), 0600), 0);
        ASSERT_EQ(EncryptFile(Resolve("letter.txt"), own).result, EncryptResult::kDone);
        if (decrypt) {
          ASSERT_EQ(unlink(Host("letter.txt").c_str()), 0);
          ASSERT_EQ(DecryptFile(Resolve("letter.VSX"), AfterDecryption::kKeepEncrypted).result,
                    DecryptResult::kDone);
        }
        c.make(Host(decrypt ? "letter.txt" : "letter.VSX"));
        const auto before = Snapshot();
        bool done = false;
        EarlierOutputFacts earlier;
        if (decrypt) {
          const DecryptOutcome outcome =
              DecryptFile(Resolve("letter.VSX"), AfterDecryption::kEraseEncrypted,
                          {.naming = WithoutAsking(false)});
          done = outcome.result == DecryptResult::kDone && outcome.alreadyRestored;
          EXPECT_EQ(outcome.result, done ? DecryptResult::kDone : DecryptResult::kNameInUse);
          earlier = outcome.earlier;
        } else {
          const EncryptOutcome outcome =
              EncryptFile(Resolve("letter.txt"), own, {.finishEarlierRun = true});
          done = outcome.result == EncryptResult::kDone && outcome.alreadyEncrypted;
          EXPECT_EQ(outcome.result, done ? EncryptResult::kDone : EncryptResult::kNameInUse);
          earlier = outcome.earlier;
        }
        EXPECT_EQ(done, c.verdict == EarlierOutput::kOwn);
        EXPECT_EQ(earlier.verdict, c.verdict);
        if (done) {
          EXPECT_TRUE(ReadFile(Host("letter.txt")) == plain);
          EXPECT_EQ(Exists(Host("letter.VSX")), !decrypt);
        } else {
          EXPECT_TRUE(Snapshot() == before);
        }
      }
    }
  }
};

void MakeLink(const std::string& output, const std::string& target) {
  const std::string folder = std::filesystem::path(output).parent_path().string();
  ASSERT_EQ(rename(output.c_str(), (folder + "/" + target).c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), output.c_str()), 0);
}

TEST_F(RerunTest, OnlyAFileTheUsersRunCouldHaveLeftIsTakenAsDone) {
  ExpectRerunsFind({
      {"the run's own output", [](const std::string&) {}, EarlierOutput::kOwn},
      {"one byte changed",
       [](const std::string& output) {
         std::string bytes = ReadFile(output);
         bytes.back() = static_cast<char>(bytes.back() ^ 1);
         WriteFile(output, bytes);
       },
       EarlierOutput::kOther},
      {"a symbolic link to a copy of it",
       [](const std::string& output) { MakeLink(output, ".copy"); }, EarlierOutput::kLink},
      // ln -s real.txt letter.txt, with no one else about.
      {"a symbolic link to the file itself under another name",
       [](const std::string& output) {
         MakeLink(output, "real" + std::filesystem::path(output).extension().string());
       },
       EarlierOutput::kLink},
      {"a second name for it (a hard link)",
       [](const std::string& output) {
         ASSERT_EQ(link(output.c_str(), (output + ".2").c_str()), 0);
       },
       EarlierOutput::kHardLinked},
      {"it made readable by all",
       [](const std::string& output) { ASSERT_EQ(chmod(output.c_str(), 0644), 0); },
       EarlierOutput::kOtherMode},
      {"it made writable by all",
       [](const std::string& output) { ASSERT_EQ(chmod(output.c_str(), 0666), 0); },
       EarlierOutput::kOtherMode},
  });
}

// Another user, in a folder both may write, places the very bytes: a copy
// of the plain text got from the .VSX, which anyone who reads it can
// decrypt, or a .VSX made again from a source they could read.
TEST_F(RerunTest, AnotherUsersCopyOfTheOutputIsNeverTakenAsDone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user here";
  const auto givenAway = [](mode_t mode) {
    return [mode](const std::string& output) {
      ASSERT_EQ(chown(output.c_str(), 65534, 65534), 0);
      ASSERT_EQ(chmod(output.c_str(), mode), 0);
    };
  };
  ExpectRerunsFind({
      {"another user's at 0600", givenAway(0600), EarlierOutput::kOtherOwner},
      {"another user's at 0644", givenAway(0644), EarlierOutput::kOtherOwner},
      {"another user's at 0666", givenAway(0666), EarlierOutput::kOtherOwner},
      {"a symbolic link of another user's to a copy",
       [](const std::string& output) {
         MakeLink(output, ".copy");
         ASSERT_EQ(lchown(output.c_str(), 65534, 65534), 0);
       },
       EarlierOutput::kLink},
  });
}

// A stored extension is part of a name: one that holds a control byte is no
// extension this program makes (refused like a separator), and one that
// makes a name too long for the folder is asked about, not failed on.
TEST_F(CryptCoresTest, StoredExtensionsThatMakeNoFileName) {
  struct Case {
    std::string extension;
    std::string encryptedName;
    DecryptResult result;
  };
  const std::string longExtension = "." + std::string(252, 'e');
  const Case cases[] = {
      {".b\a", "bell.VSX", DecryptResult::kNoEncryptedFile},
      {".a\nb", "line.VSX", DecryptResult::kNoEncryptedFile},
      {".\b\b", "back.VSX", DecryptResult::kNoEncryptedFile},
      {".\x7f", "del.VSX", DecryptResult::kNoEncryptedFile},
      {".\x1f", "unit.VSX", DecryptResult::kNoEncryptedFile},
      // "l" + 253 bytes fits in a name; the same after a longer base name
      // does not.
      {longExtension, "longer.VSX", DecryptResult::kNameUnfit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encryptedName);
    WriteFile(Host("l" + c.extension), "abc");
    ASSERT_EQ(EncryptFile(Resolve("l" + c.extension), own).result, EncryptResult::kDone);
    ASSERT_EQ(rename(Host("l.VSX").c_str(), Host(c.encryptedName).c_str()), 0);
    ASSERT_EQ(unlink(Host("l" + c.extension).c_str()), 0);
    const auto before = Snapshot();
    const DecryptOutcome outcome =
        DecryptFile(Resolve(c.encryptedName), AfterDecryption::kEraseEncrypted,
                    {.naming = WithoutAsking(true)});
    EXPECT_EQ(outcome.result, c.result);
    // The refusal says which extension, not that the file is no .VSX.
    if (c.result == DecryptResult::kNoEncryptedFile) {
      EXPECT_EQ(outcome.notEncrypted.fault, HeaderFault::kUnplainExtension);
      EXPECT_EQ(outcome.notEncrypted.extension, c.extension);
    }
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(unlink(Host(c.encryptedName).c_str()), 0);
  }
}

// Every name comes back as itself, both ways of naming, through the cores
// and the disk: each file is encrypted, taken away, and its .VSX decrypted
// again. The .VSX names are those the rule gives; only a source whose base
// name already ends with its extension is named by its whole name when the
// base name is asked for.
TEST_F(CryptCoresTest, EveryNameComesBackAsItselfBothWaysOfNaming) {
  struct Case {
    std::string source;
    std::string byBaseName;   // its .VSX, named by the base name
    std::string byWholeName;  // its .VSX, named by the whole name
  };
  const Case cases[] = {
      {"IMG_0001.CR2", "IMG_0001.VSX", "IMG_0001.CR2.VSX"},
      {"LETTER.TXT", "LETTER.VSX", "LETTER.TXT.VSX"},
      {"ABCDEFGH.DOC", "ABCDEFGH.VSX", "ABCDEFGH.DOC.VSX"},
      {"c:\\DOCS.TXT", "c:\\DOCS.VSX", "c:\\DOCS.TXT.VSX"},
      {"notes", "notes.VSX", "notes.VSX"},
      {"a.jpg.jpg", "a.jpg.jpg.VSX", "a.jpg.jpg.VSX"},
      {"a.JPG.jpg", "a.JPG.VSX", "a.JPG.jpg.VSX"},
      {"archive.tar.gz", "archive.tar.VSX", "archive.tar.gz.VSX"},
      {"a.b.c.d", "a.b.c.VSX", "a.b.c.d.VSX"},
      {".profile", ".profile.VSX", ".profile.VSX"},
      {".VSX", ".VSX.VSX", ".VSX.VSX"},
      {"x.VSX.txt", "x.VSX.VSX", "x.VSX.txt.VSX"},
      {"x.txt.Vsx", "x.txt.VSX", "x.txt.Vsx.VSX"},
      {"x.Vsx.Vsx", "x.Vsx.Vsx.VSX", "x.Vsx.Vsx.VSX"},
      {"dot.", "dot.VSX", "dot..VSX"},
      {"dots..", "dots...VSX", "dots...VSX"},
      {"photo.jpeg", "photo.VSX", "photo.jpeg.VSX"},
  };
  for (const EncryptedNaming naming : {EncryptedNaming::kBaseName, EncryptedNaming::kWholeName}) {
    for (const Case& c : cases) {
      const std::string& vsx = naming == EncryptedNaming::kBaseName ? c.byBaseName : c.byWholeName;
      SCOPED_TRACE(c.source + " -> " + vsx);
      WriteFile(Host(c.source), "bytes of " + c.source);
      const auto before = Snapshot();
      const EncryptOutcome encrypted = EncryptFile(Resolve(c.source), own, {.naming = naming});
      ASSERT_EQ(encrypted.result, EncryptResult::kDone);
      EXPECT_EQ(encrypted.names.encrypted.dos, vsx);
      ASSERT_EQ(unlink(Host(c.source).c_str()), 0);
      const DecryptOutcome decrypted = DecryptFile(Resolve(vsx), AfterDecryption::kEraseEncrypted,
                                                   {.naming = WithoutAsking(false)});
      ASSERT_EQ(decrypted.result, DecryptResult::kDone);
      EXPECT_EQ(decrypted.outputName.dos, c.source);
      EXPECT_EQ(Snapshot(), before);
      ASSERT_EQ(unlink(Host(c.source).c_str()), 0);
    }
  }
}

// A .VSX given another name restores as before: its directory and base
// name with the stored extension, unless it is NAME.EXT.VSX of a stored
// .EXT. Names that can restore to one name share their start.
TEST_F(CryptCoresTest, RestoredNamesOfRenamedFiles) {
  struct Case {
    std::string encrypted;
    std::string extension;
    std::string restored;
  };
  const Case cases[] = {
      {"IMG_0001.CR2.VSX", ".CR2", "IMG_0001.CR2"},
      {"IMG_0001.CR2.vsx", ".CR2", "IMG_0001.CR2"},
      {"IMG_0001.VSX", ".CR2", "IMG_0001.CR2"},
      {"IMG_0001.CR2.VSX", ".JPG", "IMG_0001.CR2.JPG"},
      {"IMG_0001.cr2.VSX", ".CR2", "IMG_0001.cr2.CR2"},
      {"IMG_0001.CR2.Vsx", ".CR2", "IMG_0001.CR2.CR2"},
      {"IMG_0001.CR2.bak", ".CR2", "IMG_0001.CR2.CR2"},
      {"docs/report.VSX", ".txt", "docs/report.txt"},
      {"report.txt.VSX", "", "report.txt"},
      {"report.VSX", "", "report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encrypted + " of " + c.extension);
    EXPECT_EQ(RestoredNameFor(c.encrypted, c.extension), c.restored);
    EXPECT_EQ(RestoredNameStart(c.encrypted), RestoredNameStart(c.restored));
  }
  EXPECT_EQ(RestoredNameStart("docs/IMG_0001.CR2.VSX"), "docs/IMG_0001");
  EXPECT_EQ(RestoredNameStart(".VSX.VSX"), ".VSX");
}

}  // namespace
}  // namespace vsx
