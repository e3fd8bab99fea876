#include "cli/args/texts.h"

#include "cp437/cp437.h"

namespace vsx {

std::optional<std::string> ProgramText(std::string_view utf8) {
  std::string cp437 = Utf8ToCp437(utf8);
  // Control characters pass the conversion as themselves but come back as
  // glyphs, so the round trip refuses them too.
  if (Cp437ToUtf8(cp437) != utf8) return std::nullopt;
  return cp437;
}

}  // namespace vsx
