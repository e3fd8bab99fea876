// Start-up: the time from starting vsx128 on a terminal (a pseudo-terminal
// of 80x25) until its whole first frame has arrived, beside /bin/echo
// writing the very same bytes to the same kind of terminal.
//
// The first frame's bytes are learnt from one run before the rounds: all
// the program writes until it waits, quiet, for a key.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/harness.h"

namespace vsx::bench {
namespace {

constexpr int kRounds = 21;
constexpr int kQuietMilliseconds = 500;
constexpr int kGiveUpMilliseconds = 10000;

struct PtyRun {
  Run run;
  std::string output;
};

// Starts `argv` on a new pseudo-terminal with `env`, reads what it writes
// until `wanted` bytes came (0: until it is quiet), then ends it.
PtyRun RunOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                std::size_t wanted) {
  std::vector<char*> args, vars;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  args.push_back(nullptr);
  vars.push_back(nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  PtyRun result;
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return result;
  if (pid == 0) {
    execve(args[0], args.data(), vars.data());
    _exit(127);
  }
  const auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  char buffer[65536];
  bool ended = false;
  while (wanted == 0 || result.output.size() < wanted) {
    pollfd p{master, POLLIN, 0};
    const int waitMs = wanted == 0 ? kQuietMilliseconds : kGiveUpMilliseconds;
    const int ready = poll(&p, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      ended = true;  // EIO once the program has gone
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  result.run.seconds = elapsed();
  result.run.ok = wanted == 0 || result.output.size() >= wanted;
  if (!ended) kill(pid, SIGTERM);
  // What the program writes on its way out is read and dropped, so that it
  // never blocks on a full terminal.
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, kQuietMilliseconds) <= 0) break;
    if (read(master, buffer, sizeof buffer) <= 0) break;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  close(master);
  result.run.peakMebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  result.run.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  result.run.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
  return result;
}

struct FirstFrame {
  std::string home;
  std::vector<std::string> env;
  std::string bytes;
};

}  // namespace

void AddFirstFrameCase(const Settings& settings, std::vector<Case>& cases) {
  auto frame = std::make_shared<FirstFrame>();
  frame->home = settings.folder + "/first-frame";
  frame->env = {"HOME=" + frame->home, "XDG_DATA_HOME=" + frame->home + "/data",
                "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  const std::string program = settings.program;
  Case c;
  c.name = "Start-up to the first frame (About box over the main screen)";
  c.rounds = kRounds;
  c.setUp = [frame, program] {
    WriteDrive(frame->home + "/data/vsx128/c");
    frame->bytes = RunOnPty({program}, frame->env, 0).output;
    if (frame->bytes.empty()) {
      std::printf("\nstart-up: skipped, vsx128 wrote nothing on a terminal\n");
      return false;
    }
    return true;
  };
  c.contenders = {
      {"vsx128", nullptr,
       [frame, program] { return RunOnPty({program}, frame->env, frame->bytes.size()).run; }},
      {"/bin/echo of the same bytes", nullptr,
       [frame] {
         return RunOnPty({"/bin/echo", "-n", frame->bytes}, frame->env, frame->bytes.size()).run;
       }},
  };
  c.tearDown = [frame] { std::filesystem::remove_all(frame->home); };
  cases.push_back(std::move(c));
}

}  // namespace vsx::bench
