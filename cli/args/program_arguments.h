// The arguments of vsx128, read before anything else: the one place that
// decides between the full-screen program, a subcommand, --help and
// --version.
#pragma once

#include <span>
#include <string>
#include <string_view>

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
  std::string file;     // a host path, byte for byte as given; empty for none
  std::string problem;  // what was wrong, for kBad
};

// `args` are the arguments after the program's name.
ProgramArguments ParseProgramArguments(std::span<const std::string_view> args);

// The text of --help.
std::string UsageText();

}  // namespace vsx
