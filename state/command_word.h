// The pending command, named by the menu that stored it; empty when none.
// Only the menus store a word and only the command loop clears it.
#pragma once

#include <string>
#include <string_view>

namespace vsx {

extern std::string CommandWord;

// The command words, spelt here only: the menus store them, the command
// loop's dispatch table runs them and the scripted runner takes them on its
// command line, so a misspelt word does not build rather than doing nothing.
inline constexpr std::string_view kWordFileMenu = "file menu";
inline constexpr std::string_view kWordEncryptMenu = "encrypt menu";
inline constexpr std::string_view kWordHelpMenu = "help menu";
inline constexpr std::string_view kWordKeyMenu = "key menu";
inline constexpr std::string_view kWordNewPublicKey = "new public key";
inline constexpr std::string_view kWordOpenFile = "open file";
inline constexpr std::string_view kWordCloseFile = "close file";
inline constexpr std::string_view kWordEncryptFile = "encrypt file";
inline constexpr std::string_view kWordDecryptFile = "decrypt file";
inline constexpr std::string_view kWordHelpContents = "help contents";
inline constexpr std::string_view kWordHelpAbout = "help about";
inline constexpr std::string_view kWordAddRecord = "add record";
inline constexpr std::string_view kWordDeleteRecord = "delete record";

}  // namespace vsx
