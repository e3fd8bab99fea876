#include "app/cli/texts.h"

#include "dos/cp437/cp437.h"

namespace vsx {

std::optional<std::string> ProgramText(std::string_view utf8) {
  std::string cp437 = Utf8ToCp437(utf8);
  // Control characters pass the conversion as themselves but come back as
  // glyphs, so the round trip refuses them too.
  if (Cp437ToUtf8(cp437) != utf8) return std::nullopt;
  return cp437;
}

std::optional<std::string> ProgramPath(std::string_view hostPath) {
  // "none" is the working file's "no file"; the file of that name is
  // ./none.
  if (hostPath == "none") return std::string("./none");
  return ProgramText(hostPath);
}

}  // namespace vsx
