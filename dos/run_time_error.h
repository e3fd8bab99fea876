// A failed file operation that no screen handles is a run-time error: one
// line for standard error and the DOS error number. The file layer only
// throws it, ending nothing itself; each mode decides what it ends. The
// full-screen program ends with it, after restoring the terminal; the
// command line, which took no terminal, ends only the work on the file at
// hand, on whichever thread, and reports it there.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "dos/resolved_path.h"

namespace vsx {

// DOS error numbers the program reports.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosReadFault = 100;
inline constexpr int kDosWriteFault = 101;

// Thrown by the file layer; caught in `main`, by the command line's runner
// of each file's work, and in test harnesses. One that escapes them all
// still has its line told: `what` is the line.
struct RunTimeError : std::exception {
  RunTimeError(int dosCode, std::string errorLine, std::string dosPath = {},
               std::size_t dosPathAt = 0, std::size_t dosPathEnd = 0)
      : code(dosCode),
        line(std::move(errorLine)),
        path(std::move(dosPath)),
        pathAt(dosPathAt),
        pathEnd(dosPathEnd) {}
  const char* what() const noexcept override { return line.c_str(); }

  int code;
  std::string line;  // UTF-8, e.g. "Runtime error 5: access denied: c:\vsx10\records.dat"
  // The DOS path in the line (CP437, held bytes kept), and where in the
  // line it starts and ends, so that the command line can show it its own
  // way.
  std::string path;
  std::size_t pathAt;
  std::size_t pathEnd;
};

enum class FileAction { kRead, kWrite };

// The DOS error number for a host `errno` met while reading or writing.
int DosErrorNumber(int hostErrno, FileAction action);

// Throws the run-time error for `hostErrno` on `path`, named by its DOS
// path. A name found missing is told apart from a missing folder in the
// folder that `path` found, the one the failed operation looked in.
[[noreturn]] void FailFileOperation(int hostErrno, const ResolvedPath& path, FileAction action);
[[noreturn]] void FailWithCode(int dosCode, std::string_view dosPath);
// The same with `text` in place of the error number's own words, where
// those would name the wrong cause.
[[noreturn]] void FailWithText(int dosCode, std::string_view text, std::string_view dosPath);
// The same for a path the program holds, marks kept for the line's spelling.
[[noreturn]] inline void FailWithCode(int dosCode, const DosPath& dosPath) {
  FailWithCode(dosCode, dosPath.Held());
}
[[noreturn]] inline void FailWithText(int dosCode, std::string_view text, const DosPath& dosPath) {
  FailWithText(dosCode, text, dosPath.Held());
}
// The text for a file system that allows no safe way to give a new file
// its name (new_name.h); `hostErrno` is the last way's refusal.
std::string NoWayToNameText(int hostErrno);
// The error that `FailWithCode` throws.
RunTimeError RunTimeErrorFor(int dosCode, std::string_view dosPath, std::string_view text = {});

}  // namespace vsx
