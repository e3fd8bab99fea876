// A path in the form the program holds it: DOS text (CP437), in which a
// host path taken as it stands keeps each byte CP437 cannot spell as a
// marked pair (host_names.h). A marked pair holds byte 0, so the held text
// is no C string: it has no conversion to one, and is read only through the
// spelling that each use needs.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace vsx {

class DosPath {
 public:
  DosPath() = default;
  // A path as typed, or held text this program made; held text keeps its
  // marks.
  explicit DosPath(std::string_view held) : held_(held) {}

  // The host path `hostPath` as it stands, each byte CP437 cannot spell
  // marked: it names the very same host file.
  static DosPath FromHost(std::string_view hostPath);

  // The path as a screen shows it, each marked byte in a stand-in glyph.
  std::string ForScreen() const;
  // The host bytes it spells: CP437 in UTF-8, '\' as '/', marked bytes as
  // they were.
  std::string HostSpelling() const;
  // The held text, marks included, for splitting and joining paths. Never
  // for a file operation or a screen: those take the spellings above.
  std::string_view Held() const { return held_; }

  bool empty() const { return held_.empty(); }
  bool operator==(const DosPath&) const = default;
  bool operator==(std::string_view held) const { return held_ == held; }

 private:
  std::string held_;
};

// Its screen spelling, for messages of tests and logs.
std::ostream& operator<<(std::ostream& out, const DosPath& path);

}  // namespace vsx
