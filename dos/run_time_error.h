// A failed file operation that no screen handles ends the program: the
// terminal is restored, one line goes to standard error, and the DOS error
// number is the exit code.
#pragma once

#include <string>
#include <string_view>

namespace vsx {

// DOS error numbers the program reports.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosReadFault = 100;
inline constexpr int kDosWriteFault = 101;

// Thrown by the file layer; caught only in `main` and in test harnesses.
struct RunTimeError {
  int code;
  std::string line;  // UTF-8, e.g. "Runtime error 5: access denied: c:\vsx10\records.dat"
};

enum class FileAction { kRead, kWrite };

// The DOS error number for a host `errno` met while reading or writing.
int DosErrorNumber(int hostErrno, FileAction action);

// Throws the run-time error for `hostErrno` on `dosPath` (CP437).
[[noreturn]] void FailFileOperation(int hostErrno, std::string_view dosPath, FileAction action);
[[noreturn]] void FailWithCode(int dosCode, std::string_view dosPath);

}  // namespace vsx
