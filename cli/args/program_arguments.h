// The arguments of vsx128, read before anything else: the one place that
// decides between the full-screen program, a subcommand, --help and
// --version.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/args/arguments.h"

namespace vsx {

enum class ProgramAction {
  kScreens,     // the full-screen program, with `file` open when it is given
  kSubcommand,  // the command-line mode takes the arguments as they are
  kHelp,        // the usage text on standard output, exit 0
  kVersion,     // the version line on standard output, exit 0
  kBad,         // `problem` on standard error, exit kExitBadCommandLine
};

struct ProgramArguments {
  ProgramAction action = ProgramAction::kScreens;
  std::string file;  // a host path, byte for byte as given; empty for none
  // For kSubcommand, the command line as `ParseCommandLine` reads it:
  // nothing when it is bad.
  std::optional<Invocation> invocation;
  // What was wrong, for kBad, and for kSubcommand with no `invocation`.
  std::string problem;
  // --screen-reader: the terminal's cursor stands on each screen's focus.
  bool screenReader = false;
};

inline constexpr std::string_view kScreenReaderOption = "--screen-reader";
inline constexpr const char* kScreenReaderVariable = "VSX128_SCREEN_READER";

// `args` are the arguments after the program's name; `inputIsTerminal` is
// as `ParseCommandLine` takes it.
ProgramArguments ParseProgramArguments(std::span<const std::string_view> args,
                                       bool inputIsTerminal = true);

// Whether the screens keep the cursor on their focus: by --screen-reader,
// or by the environment variable's value (null when unset), set and not 0.
bool ScreenReaderWanted(const ProgramArguments& given, const char* environmentValue);

// The text of --help.
std::string UsageText();

}  // namespace vsx
