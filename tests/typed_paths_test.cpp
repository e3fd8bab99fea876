// Paths typed into Open file and SAVE FILE AS: "~" as the home folder, Tab
// completion, DOS names on drive C: that ignore letter case, and host names
// that the screen cannot spell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/working_file_commands.h"
#include "console/console.h"
#include "cp437/cp437.h"
#include "crypt/crypt_commands.h"
#include "dos/dos_path.h"
#include "dos/host_names.h"
#include "dos/run_time_error.h"
#include "state/working_file.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

class TypedPathTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (const char* saved = std::getenv("HOME")) savedHome_ = saved;
    home = tempRoot + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    setenv("HOME", home.c_str(), 1);
  }
  void TearDown() override {
    if (savedHome_) {
      setenv("HOME", savedHome_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    ProgramTest::TearDown();
  }
  static void MakeFolder(const std::string& hostPath) {
    ASSERT_EQ(mkdir(hostPath.c_str(), 0700), 0) << hostPath;
  }
  // Types `cp437` into Open file, '\t' as Tab, and leaves the box open:
  // the line as it shows after the last key.
  std::string EchoAfter(std::string_view cp437) {
    ResetConsole();
    script.ClearRecords();
    script.PushText(cp437);
    EXPECT_THROW(Run(OpenFileCommand), ScriptExhausted);
    return TextAt(30, 11, 39);  // up to the frame
  }
  // Opens the typed line; the working file's name, "none" when not found.
  std::string Opened(std::string_view cp437) {
    ResetWorkingFile();
    script.ClearRecords();
    script.PushLine(cp437);
    EXPECT_EQ(Run(OpenFileCommand), std::nullopt);
    return std::string(WorkingFile.file.dos.Held());
  }

  std::string home;

 private:
  std::optional<std::string> savedHome_;
};

TEST_F(TypedPathTest, LeadingTildeIsTheHomeFolder) {
  WriteFile(home + "/notes.txt", "Dear");
  WriteFile(workDir + "/~notes.txt", "Dear");
  MakeFolder(workDir + "/~");
  WriteFile(workDir + "/~/notes.txt", "Dear");
  struct Case {
    const char* typed;
    std::string opened;  // "none": not found
  };
  const Case cases[] = {
      {"~/notes.txt", home + "/notes.txt"},
      {"~\\notes.txt", home + "\\notes.txt"},
      {"~", "none"},                 // the home folder itself is no file
      {"~notes.txt", "~notes.txt"},  // "~user" is not expanded
      {"./~/notes.txt", "./~/notes.txt"},
      {"~/missing.txt", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Opened(c.typed), c.opened) << c.typed;
}

TEST_F(TypedPathTest, HomeFolderTheScreenCannotSpellStillOpens) {
  home = tempRoot + "/Домой";
  MakeFolder(home);
  setenv("HOME", home.c_str(), 1);
  WriteFile(home + "/notes.txt", "Dear");
  const std::string name = Opened("~/notes.txt");
  EXPECT_EQ(HostSpelling(name), home + "/notes.txt");
  EXPECT_EQ(WorkingFile.openFlag, OpenFlag::kYes);
  const std::string shown = PathForScreen(tempRoot) + "/" + std::string(5, '?') + "/notes.txt";
  EXPECT_EQ(PathForScreen(name), shown);
  // The File line, columns 18 to 80, holds as much of it as fits there.
  const std::string start = shown.substr(0, 63);
  EXPECT_EQ(TextAt(18, 15, static_cast<int>(start.size())), start);
}

TEST_F(TypedPathTest, TabCompletesTheTypedPath) {
  WriteFile(workDir + "/letter.txt", "");
  MakeFolder(workDir + "/letters");
  WriteFile(workDir + "/letters/june.txt", "");
  WriteFile(workDir + "/report.doc", "");
  WriteFile(workDir + "/Readme.md", "");
  WriteFile(workDir + "/.hidden", "");
  WriteFile(workDir + "/naïve.txt", "");
  MakeFolder(workDir + "/empty");
  MakeFolder(workDir + "/foreign");
  WriteFile(workDir + "/foreign/日本.txt", "");
  WriteFile(home + "/notes.txt", "");
  MakeFolder(driveC + "/docs");
  WriteFile(driveC + "/docs/Letter.TXT", "");
  WriteFile(driveC + "/docs/letterhead.txt", "");
  struct Case {
    const char* typed;  // '\t' is Tab
    const char* shown;  // the line afterwards
    bool tone;          // nothing matched
  };
  const Case cases[] = {
      {"rep\t", "report.doc", false},
      {"Re\t", "Readme.md", false},  // host names keep their case
      {"lett\t", "letter", false},   // letter.txt and letters/ share "letter"
      {"letters\t", "letters/", false},
      {"letters/\t", "letters/june.txt", false},
      {"letters\\\t", "letters\\june.txt", false},
      {"lett\ts\t\t", "letters/june.txt", false},
      {"na\t", "naïve.txt", false},
      {".h\t", ".hidden", false},
      {"x\t", "x", true},
      {"empty/\t", "empty/", true},
      {"foreign/\t", "foreign/", true},  // 日本.txt cannot be typed
      {"nowhere/\t", "nowhere/", true},
      {"~\t", "~/", false},
      {"~/no\t", "~/notes.txt", false},
      {"c:\\DO\t", "c:\\docs\\", false},
      {"C:\\DOCS\\LETTER.\t", "C:\\DOCS\\Letter.TXT", false},
      {"c:\\docs\\LET\t", "c:\\docs\\LETter", false},
      {"c:\\vsx10\\\t", "c:\\vsx10\\", true},
      {"d:\\\t", "d:\\", true},
      {"rep\tx\b\b", "report.do", false},  // the completed line edits as typed
  };
  for (const Case& c : cases) {
    const std::string shown = EchoAfter(c.typed);
    EXPECT_EQ(shown, c.shown + std::string(39 - Utf8ToCp437(c.shown).size(), ' ')) << c.typed;
    EXPECT_EQ(script.Tones().size(), c.tone ? 2u : 0u) << c.typed;
  }
  EXPECT_EQ(Opened("rep\t"), "report.doc");
}

TEST_F(TypedPathTest, NamesOnDriveCIgnoreLetterCase) {
  MakeFolder(driveC + "/docs");
  WriteFile(driveC + "/docs/letter.txt", "Dear");
  MakeFolder(driveC + "/mixed");
  WriteFile(driveC + "/mixed/Note.txt", "1");
  WriteFile(driveC + "/mixed/NOTE.TXT", "2");
  WriteFile(workDir + "/docs.txt", "Dear");
  struct Case {
    const char* typed;
    const char* opened;  // host path below the test's folder; "" not found
  };
  const Case cases[] = {
      {"C:\\DOCS\\LETTER.TXT", "c/docs/letter.txt"},
      {"c:\\docs\\letter.txt", "c/docs/letter.txt"},
      {"c:/Docs/Letter.Txt", "c/docs/letter.txt"},
      {"c:\\mixed\\Note.txt", "c/mixed/Note.txt"},  // an exact name wins
      {"c:\\mixed\\NOTE.TXT", "c/mixed/NOTE.TXT"},
      {"c:\\mixed\\note.txt", ""},  // two names match without case: not found
      {"c:\\MIXED\\note.txt", ""},
      {"c:\\VSX10", ""},  // a folder
      {"DOCS.TXT", ""},   // host paths keep the host's rules
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string name = Opened(c.typed);
    if (*c.opened == '\0') {
      EXPECT_EQ(name, "none");
      continue;
    }
    EXPECT_EQ(name, c.typed);
    EXPECT_EQ(Host(name), tempRoot + "/" + c.opened);
    EXPECT_EQ(TextAt(18, 16, 3), "No ") << "the statistics box read the file";
  }
  // A new name in a folder found without case lies in that folder.
  EXPECT_EQ(Host("c:\\DOCS\\NEW.TXT"), driveC + "/docs/NEW.TXT");
  EXPECT_EQ(Host("c:\\Nowhere\\new.txt"), driveC + "/Nowhere/new.txt");
  // A name made beside one found is the file the whole name finds.
  const std::pair<const char*, const char*> besides[] = {
      {"C:\\DOCS\\X.VSX", "LETTER.TXT"},
      {"c:/Docs/x.vsx", "new.txt"},
      {"c:\\MIXED\\x.vsx", "note.txt"},
      {"c:x.vsx", "docs"},
  };
  for (const auto& [found, name] : besides) {
    const std::string folder = SplitPath(found).directory;
    EXPECT_EQ(Beside(Resolve(found), name), Resolve(folder + name)) << found;
  }
}

TEST(HostNamesTest, HeldNamesGiveBackTheHostBytesAndShowStandIns) {
  struct Case {
    std::string host;
    std::string shown;  // UTF-8 of the CP437 glyphs
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"/abs/naïve.txt", "/abs/naïve.txt"},
      {"Документы/письмо.txt", std::string(9, '?') + "/" + std::string(6, '?') + ".txt"},
      {"a\\b.txt", "a\\b.txt"},  // a host name with a backslash in it
      {"c:notes", "c:notes"},
      {"bad\xff.txt", "bad?.txt"},
      {"◙ and \n", "◙ and ◙"},  // a glyph and the control byte it stands for
      {"tab\there", "tab○here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string held = PathFromHost(c.host);
    EXPECT_EQ(HostSpelling(held), c.host);
    EXPECT_EQ(*HostPathOf(held), c.host);
    EXPECT_EQ(PathForScreen(held), Utf8ToCp437(c.shown));
  }
  // Only an unheld '\' or '/' ends a folder.
  const PathParts parts = SplitPath(PathFromHost("dir\\x/a\\b.txt"));
  EXPECT_EQ(parts.directory, PathFromHost("dir\\x/"));
  EXPECT_EQ(parts.baseName, PathFromHost("a\\b"));
  EXPECT_EQ(parts.extension, ".txt");
  EXPECT_EQ(SplitPath(PathFromHost("c:x.txt")).directory, "");

  // A part of a path (a stored extension) can hold names, never folders nor
  // control characters, typed or held.
  using namespace std::string_view_literals;
  const std::pair<std::string, bool> pathParts[] = {
      {".txt", true},
      {PathFromHost(".заметки"), true},
      {PathFromHost(".a\\b"), true},
      {".a/b", false},
      {".a\\b", false},
      {std::string(".\0/x"sv), false},
      {std::string(".\0"sv), false},
      {std::string(".\0\0x"sv), false},
      {".a\ab", false},
      {PathFromHost(".a\nb"), false},
      {PathFromHost(".bad\xff"), true},
  };
  for (const auto& [part, plain] : pathParts) EXPECT_EQ(IsPlainNamePart(part), plain) << part;
}

// A host path held as a DosPath keeps every byte the screen cannot spell,
// wherever one stands, through each spelling and through a run-time error's
// line, with nothing after it cut off.
TEST(HostNamesTest, DosPathKeepsEveryMarkedByteThroughEachSpelling) {
  struct Case {
    std::string host;
    std::string tail;  // what follows the last byte the screen cannot spell
  };
  const Case cases[] = {
      {"\xff"
       "after.vsx",
       "after.vsx"},
      {"dir/\xfe\xffmid.vsx", "mid.vsx"},
      {"c:notes/x.vsx", "/x.vsx"},
      {"Документы/письмо.vsx", ".vsx"},
      {"a\\b\xff", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const DosPath held = DosPath::FromHost(c.host);
    EXPECT_NE(held.Held().find('\0'), std::string_view::npos) << "nothing was marked";
    EXPECT_EQ(held.HostSpelling(), c.host);
    EXPECT_EQ(DosPath(held.Held()), held);
    const ResolvedPath resolved = ResolveHost(c.host);
    EXPECT_EQ(resolved.dos, held);
    EXPECT_EQ(resolved.host, c.host);
    EXPECT_TRUE(held.ForScreen().ends_with(c.tail));
    const RunTimeError error = RunTimeErrorFor(kDosFileNotFound, held.Held());
    EXPECT_TRUE(error.line.ends_with(c.tail)) << error.line;
    EXPECT_EQ(DosPath(error.path).HostSpelling(), c.host);
    // A name made beside it keeps the folder's bytes, and its own.
    const std::string folder = c.host.substr(0, c.host.rfind('/') + 1);
    const std::string name = "\xff.txt";
    EXPECT_EQ(Beside(resolved, DosPath::FromHost(name).Held()), ResolveHost(folder + name));
  }
}

class SaveFileAsTest : public TypedPathTest {
 protected:
  void SetUp() override {
    TypedPathTest::SetUp();
    KeyBits key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i % 5 == 1);
    MakeUserWithOwnRecord("Ann", key);
  }
};

TEST_F(SaveFileAsTest, TildeAndTabWorkInTheNameBox) {
  WriteFile(workDir + "/plain.txt", "Dear Ann");
  MarkWorkingFileOpen(Resolve("plain.txt"));
  script.PushKeys({kKeyEnter, 'Y', kKeyEnter});
  ASSERT_EQ(Run(EncryptFileCommand), std::nullopt) << LastErrorLine();
  MakeFolder(home + "/saved");
  WriteFile(workDir + "/plain.txt", "Dear Bob");
  // plain.txt is there, another letter: N to the question, then a name in
  // the box.
  script.PushKey('n');
  script.PushText("~/sa\tout.txt\r");
  script.PushKey('x');
  ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
  EXPECT_EQ(WorkingFile.file.dos, home + "/saved/out.txt");
  EXPECT_EQ(ReadFile(home + "/saved/out.txt"), "Dear Ann");
}

}  // namespace
}  // namespace vsx
