#pragma once

namespace vsx {

// Help > Contents: the online help viewer.
void HelpContentsCommand();

}  // namespace vsx
