#include "cli/texts.h"

#include "cp437/cp437.h"
#include "dos/host_names.h"

namespace vsx {

std::optional<std::string> ProgramText(std::string_view utf8) {
  std::string cp437 = Utf8ToCp437(utf8);
  // Control characters pass the conversion as themselves but come back as
  // glyphs, so the round trip refuses them too.
  if (Cp437ToUtf8(cp437) != utf8) return std::nullopt;
  return cp437;
}

std::string ProgramPath(std::string_view hostPath) {
  // A host name is taken as it stands, whatever its bytes, so that a '\' or
  // a leading "c:" in it are parts of the name and not a DOS path.
  return PathFromHost(hostPath);
}

std::string HostName(std::string_view programPath) {
  return HostSpelling(programPath);
}

}  // namespace vsx
