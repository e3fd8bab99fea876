/*
 * Gives a test its own disk, console and program state, runs pieces of the program in them and
 * reads back what they left. SetUp makes the folders, enters the work folder, points drive C: and
 * the console at the test's own and then creates the shell; TearDown drops the shell first and
 * deletes the folders last. Run turns the two exceptions that end the program into exit codes. The
 * other helpers prepare files or look at files, the current screen and the presented frames.
 */
#include "tests/support/program_test.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_loop.h"
#include "app/shell.h"
#include "console/console.h"
#include "dos/dos_path.h"
#include "dos/run_time_error.h"
#include "keys/data/address_book_file.h"
#include "keys/data/key_derivation.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"
#include "tests/reset/program_reset.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_folder.h"

namespace vsx::testing {

std::string FixturePath(std::string_view file) {
  return std::string(VSX_FIXTURES_DIR) + "/" + std::string(file);
}

void ProgramTest::SetUp() {
  tempRoot = NewTempFolder("vsx-test");
  ASSERT_FALSE(tempRoot.empty());
  driveC = tempRoot + "/c";
  workDir = tempRoot + "/work";
  ASSERT_EQ(mkdir(driveC.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((driveC + "/vsx10").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(workDir.c_str(), 0700), 0);
  savedCwd_ = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(workDir.c_str()), 0);
  SetDriveRoot(driveC);
  InstallConsoleBackend(&script);
  ResetConsole();
  ResetProgramState();
  shell_.emplace();
}

void ProgramTest::TearDown() {
  shell_.reset();
  // The console was given a pointer to script, a member of this fixture, so it must let go before
  // the fixture is destroyed.
  InstallConsoleBackend(nullptr);
  ResetProgramState();
  // TearDown also runs after a failed SetUp; an empty savedCwd_ means the directory was never
  // changed.
  if (!savedCwd_.empty()) {
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
  }
  std::error_code ignored;
  // Read-only files inside must not keep the folder from going.
  std::filesystem::permissions(tempRoot, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(tempRoot, ignored);
}

std::optional<int> ProgramTest::Run(const std::function<void()>& body) {
  // Cleared first, so a normal return or a ProgramStop cannot leave the line of an earlier
  // run-time error.
  lastErrorLine_.clear();
  try {
    body();
  } catch (const ProgramStop& stop) {
    return stop.code;
  } catch (const RunTimeError& error) {
    lastErrorLine_ = error.line;
    return error.code;
  }
  return std::nullopt;
}

std::string ProgramTest::Host(std::string_view dosPath) const {
  const std::optional<HostPath> found = HostPathOf(dosPath);
  if (!found) return {};
  const std::string& host = found->Bytes();
  // A relative result is taken from the test's current directory: letter.txt becomes
  // workDir/letter.txt, while an absolute one stays as it is.
  if (!host.empty() && host[0] == '/') return host;
  return workDir + "/" + host;
}

// A file that cannot be opened reads as empty; use Exists to tell a missing file from an empty
// one.
std::string ProgramTest::ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void ProgramTest::WriteFile(const std::string& hostPath, std::string_view bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool ProgramTest::Exists(const std::string& hostPath) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return lstat(hostPath.c_str(), &st) == 0;
}

std::vector<std::string> ProgramTest::Listing(const std::string& hostFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// All three files come from the one public key, the private key being derived from it, so they fit
// together.
void ProgramTest::MakeUserWithOwnRecord(const std::string& userName, const KeyBits& publicKey) {
  WritePersonalDataFile(userName, publicKey);
  WritePrivateKeyFile(DerivePrivateKey(publicKey));
  AppendAddressRecord(userName, KeyDigits(publicKey));
}

std::string ProgramTest::TextAt(int column, int row, int length) const {
  return CellText(CurrentScreen(), column, row, length);
}

int ProgramTest::AttrAt(int column, int row) const {
  return CurrentScreen().At(column, row).attr;
}

void ProgramTest::ExpectScreenMatchesFixture(const std::string& name) const {
  const Screen& screen = CurrentScreen();
  std::string actual = ScreenText(screen) + "\n";
  for (int row = 1; row <= kScreenRows; ++row) actual += RowAttributes(screen, row) + "\n";
  const std::string path = FixturePath(name + ".screen");
  const char* update = std::getenv("VSX_UPDATE_FIXTURES");
  if (update != nullptr && std::string(update) == "1") {
    // Rewriting ends here without comparing, so a run in this mode accepts whatever the screen
    // shows.
    WriteFile(path, actual);
    return;
  }
  ASSERT_TRUE(Exists(path)) << "missing fixture " << path;
  const std::string expected = ReadFile(path);
  if (expected == actual) return;
  // Name the first row that differs, so the failure is readable.
  std::istringstream want(expected);
  std::istringstream got(actual);
  std::string a;
  std::string b;
  for (int line = 1; std::getline(want, a) && std::getline(got, b); ++line) {
    if (a != b) {
      const std::string kind = line <= kScreenRows ? "text" : "attributes";
      const int row = line <= kScreenRows ? line : line - kScreenRows;
      ADD_FAILURE() << name << ": " << kind << " of row " << row << " differ\nexpected: " << a
                    << "\nactual:   " << b;
      return;
    }
  }
  // Reached when the lines both texts have agree, so one has lines, or a final newline, that the
  // other lacks.
  ADD_FAILURE() << name << ": screens differ in length";
}

void ProgramTest::OpenWorking(const std::string& dosPath) {
  MarkWorkingFileOpen(Resolve(dosPath));
}

std::map<std::string, std::string> ProgramTest::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tempRoot)) {
    const std::string path = entry.path().string();
    files[path] = entry.is_regular_file() ? ReadFile(path) : "<folder>";
  }
  return files;
}

const Screen* ProgramTest::FrameWith(std::string_view utf8) const {
  const auto& frames = script.Frames();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    if (ScreenText(it->screen).find(utf8) != std::string::npos) return &it->screen;
  }
  return nullptr;
}

bool ProgramTest::MainScreenShown() {
  // Row 6 of the current screen decides, so a frame presented earlier does not count.
  return RowText(CurrentScreen(), 6).find("VSX : Personal Information") != std::string::npos;
}

}  // namespace vsx::testing
