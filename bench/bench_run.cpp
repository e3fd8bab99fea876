// vsx_bench_run: one whole command of the program in a process of its own,
// for the benchmark to time from the outside.
//
//   vsx_bench_run encrypt|decrypt DRIVE_C WORK_FOLDER FILE
//
// FILE, relative to WORK_FOLDER, is the open file. The command runs from
// its first key to the main screen as on a terminal: the screen model is
// presented whenever a frame falls due on the real clock, and every frame
// is encoded as the terminal back end encodes it and written to /dev/null.
// Only the pauses of the tones and the key check animation cost nothing:
// they are a fixed time, not the file work the benchmark compares.
//
// Exit code 0 when the command finished and named the file it made; 3 when
// it ended another way (its screen goes to standard error); the run-time
// error number after a failed file operation; 2 for a bad command line.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/shell.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/terminal_output.h"
#include "crypt/crypt_commands.h"
#include "dos/dos_path.h"
#include "dos/run_time_error.h"
#include "state/main_screen_hooks.h"
#include "state/working_file.h"
#include "tests/reset/program_reset.h"

namespace {

constexpr int kUsage = 2;
constexpr int kUnfinished = 3;

struct KeysRanOut : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Queued keys, the real clock, virtual pauses, frames to a sink.
class BenchBackend : public vsx::ConsoleBackend {
 public:
  explicit BenchBackend(std::initializer_list<int> keys)
      : keys_(keys), sink_(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  ~BenchBackend() override {
    if (sink_ >= 0) close(sink_);
  }
  BenchBackend(const BenchBackend&) = delete;
  BenchBackend& operator=(const BenchBackend&) = delete;

  void Present(const vsx::Screen& screen) override {
    bytes_.clear();
    vsx::AppendScreenUpdate(bytes_, shownValid_ ? &shown_ : nullptr, screen, mode_);
    if (sink_ >= 0 && !bytes_.empty()) {
      [[maybe_unused]] const ssize_t ignored = write(sink_, bytes_.data(), bytes_.size());
    }
    shown_ = screen;
    shownValid_ = true;
  }
  bool KeyWaiting() override { return !keys_.empty(); }
  void WaitForKey(const vsx::Screen& screen) override { NeedKey(screen); }
  int ReadKey(const vsx::Screen& screen) override {
    NeedKey(screen);
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Sleep(int) override {}
  void ToneOn(int) override {}
  void ToneOff() override {}
  std::int64_t NowMilliseconds() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  void NeedKey(const vsx::Screen& screen) {
    if (keys_.empty()) throw KeysRanOut(vsx::ScreenText(screen));
  }
  std::deque<int> keys_;
  int sink_;
  vsx::TerminalOutputMode mode_;
  vsx::Screen shown_{};
  bool shownValid_ = false;
  std::string bytes_;
};

int Usage() {
  std::fputs("usage: vsx_bench_run encrypt|decrypt DRIVE_C WORK_FOLDER FILE\n", stderr);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  const std::string_view command = argv[1];
  const bool encrypt = command == "encrypt";
  if (!encrypt && command != "decrypt") return Usage();
  if (chdir(argv[3]) != 0) return Usage();
  std::signal(SIGXFSZ, SIG_IGN);
  vsx::SetDriveRoot(argv[2]);

  // Encrypt: the first associate, Y, a key after "done". Decrypt: a key
  // after "completed".
  BenchBackend backend =
      encrypt ? BenchBackend{vsx::kKeyEnter, 'Y', vsx::kKeyEnter} : BenchBackend{vsx::kKeyEnter};
  vsx::InstallConsoleBackend(&backend);
  vsx::ResetConsole();
  const vsx::Shell shell;
  vsx::ResetProgramState();
  const std::string opened = argv[4];
  vsx::MarkWorkingFileOpen(vsx::Resolve(opened));
  int code = 0;
  try {
    vsx::DrawMainScreen();
    vsx::Present();
    if (encrypt) {
      vsx::EncryptFileCommand();
    } else {
      vsx::DecryptFileCommand();
    }
    vsx::Present();
    if (vsx::WorkingFile.file.dos == opened) {
      std::fputs("vsx_bench_run: the command made no file\n", stderr);
      code = kUnfinished;
    }
  } catch (const vsx::RunTimeError& failure) {
    std::fprintf(stderr, "%s\n", failure.line.c_str());
    code = failure.code;
  } catch (const KeysRanOut& screen) {
    std::fprintf(stderr, "vsx_bench_run: the command waited for a key; screen:\n%s\n",
                 screen.what());
    code = kUnfinished;
  }
  vsx::InstallConsoleBackend(nullptr);
  return code;
}
