#pragma once

namespace vsx {

// File > Open file: names the working file by a typed path.
void OpenFileCommand();
// File > Close file: forgets the working file.
void CloseFileCommand();

}  // namespace vsx
