// The spine of the program: the command loop and its table of command words.
#pragma once

#include <string_view>

namespace vsx {

// Waits for keys on the main screen and runs menus and commands; returns
// only by stopping the program.
[[noreturn]] void CommandLoop();

// The procedure the command loop runs for a command word (see
// state/command_word.h), or nullptr for a word it does not know.
using CommandHandler = void (*)();
CommandHandler HandlerOfWord(std::string_view word);

}  // namespace vsx
