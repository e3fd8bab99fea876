#pragma once

namespace vsx {

// File > New Public Key: makes a new key pair and user name.
void NewPublicKeyCommand();

}  // namespace vsx
