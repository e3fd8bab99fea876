// The fixture for tests that run parts of the program: a fresh drive C: and
// current directory in a temporary folder, the scripted console, the working
// file at its start-up state and the main screen installed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell.h"
#include "console/scripted_backend.h"
#include "keys/bits/key_bits.h"

namespace vsx::testing {

// Host path of `file` in tests/fixtures.
std::string FixturePath(std::string_view file);

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `body` until it returns or the program stops. Returns the exit code
  // of a stop (Stop or a run-time error), nothing when `body` returned.
  std::optional<int> Run(const std::function<void()>& body);
  // The line of the last run-time error, if the last Run ended in one.
  const std::string& LastErrorLine() const { return lastErrorLine_; }

  // Host path (UTF-8) of a DOS path such as "c:\\vsx10\\records.dat" or
  // "letter.txt" (in the test's current directory).
  std::string Host(std::string_view dosPath) const;
  static std::string ReadFile(const std::string& hostPath);
  static void WriteFile(const std::string& hostPath, std::string_view bytes);
  static bool Exists(const std::string& hostPath);
  // Names in a host folder, sorted, "." and ".." left out.
  static std::vector<std::string> Listing(const std::string& hostFolder);

  // Screen text (UTF-8) of `length` cells from column,row; a whole row when
  // `length` is 0.
  std::string TextAt(int column, int row, int length = 0) const;
  // The attribute byte of one cell.
  int AttrAt(int column, int row) const;
  // Compares the whole screen, text and attributes, with the fixture file
  // tests/fixtures/<name>.screen; VSX_UPDATE_FIXTURES=1 rewrites it instead.
  void ExpectScreenMatchesFixture(const std::string& name) const;

  // The user `userName` with the key pair of `publicKey`, who is also the one
  // record of the address book: a file encrypted to that record decrypts.
  static void MakeUserWithOwnRecord(const std::string& userName, const KeyBits& publicKey);
  // Marks `dosPath` open, as Open file does when it finds the file.
  static void OpenWorking(const std::string& dosPath);
  // Every entry below the test's folder with its content ("<folder>" for a
  // folder), to show that a command left the disk as it was.
  std::map<std::string, std::string> Snapshot() const;
  // The newest presented frame that shows `utf8`, or null.
  const Screen* FrameWith(std::string_view utf8) const;
  // True when the main screen is on the console now.
  static bool MainScreenShown();

  ScriptedBackend script;
  std::string tempRoot;  // the test's temporary folder
  std::string driveC;    // host folder of C:, with vsx10 inside
  std::string workDir;   // the current directory during the test

 private:
  std::optional<Shell> shell_;
  std::string savedCwd_;
  std::string lastErrorLine_;
};

}  // namespace vsx::testing
