#pragma once

namespace vsx {

// Encrypt/Decrypt > Encrypt file to...
void EncryptFileCommand();
// Encrypt/Decrypt > Decrypt file from...
void DecryptFileCommand();

}  // namespace vsx
