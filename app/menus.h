#pragma once

namespace vsx {

// The four pull-down menus. Each returns by leaving a command word behind:
// an entry's word, a neighbour's menu word, or nothing after Esc.
void FileMenu();
void KeysMenu();
void EncryptDecryptMenu();
void HelpMenu();

}  // namespace vsx
