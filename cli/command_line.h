// The command-line mode: `vsx128 SUBCOMMAND ...` does the work of a menu
// command without screens, on the same files, through the same cores. It
// needs no terminal and takes none over.
#pragma once

#include <span>
#include <string_view>

namespace vsx {

// Prepares drive C: from the environment, runs the subcommand and returns
// the exit code.
int CommandLineMain(std::span<const std::string_view> args);

// --help's or --version's text (ending in a line end) on standard output,
// and the exit code; refused, as a command whose work is to write it is,
// when standard output is closed.
int PrintProgramText(std::string_view text);

// The same on a drive C: that the caller prepared (tests use their own).
int RunCommandLine(std::span<const std::string_view> args);

}  // namespace vsx
