// The command-line mode: `vsx128 SUBCOMMAND ...` does the work of a menu
// command without screens, on the same files, through the same cores. It
// needs no terminal and takes none over.
#pragma once

#include <span>
#include <string_view>

#include "cli/args/program_arguments.h"

namespace vsx {

// Prepares drive C: from the environment, runs the subcommand of `given`
// (a `ProgramAction::kSubcommand`, its command line read once) and returns
// the exit code.
int CommandLineMain(const ProgramArguments& given);

// --help's or --version's text (ending in a line end) on standard output,
// and the exit code; refused, as a command whose work is to write it is,
// when standard output is closed.
int PrintProgramText(std::string_view text);

// Reads the arguments after the program's name and runs their subcommand
// on a drive C: that the caller prepared (tests use their own).
int RunCommandLine(std::span<const std::string_view> args);

}  // namespace vsx
