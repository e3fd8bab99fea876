#pragma once

namespace vsx {

// The product's name and version over the main screen, until Esc.
void AboutBox();

}  // namespace vsx
