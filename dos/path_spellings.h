// The two spellings of a path: as the program holds it, and as the host
// takes it.
//
// A path in the form the program holds it: DOS text (CP437), in which a
// host path taken as it stands keeps each byte CP437 cannot spell as a
// marked pair (host_names.h). A marked pair holds byte 0, so the held text
// is no C string: it has no conversion to one, and is read only through the
// spelling that each use needs.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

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

// A path as the host spells it (UTF-8 where it came from CP437, any bytes
// where it came from the host): what the file operations take. It holds no
// byte 0, so it is a C string too.
class HostPath {
 public:
  HostPath() = default;
  explicit HostPath(std::string bytes) : bytes_(std::move(bytes)) {}

  const std::string& Bytes() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }

  bool operator==(const HostPath&) const = default;
  bool operator==(std::string_view bytes) const { return bytes_ == bytes; }

 private:
  std::string bytes_;
};

// Their spellings, for messages of tests and logs: a DosPath as the
// screen shows it, a HostPath as its bytes.
std::ostream& operator<<(std::ostream& out, const DosPath& path);
std::ostream& operator<<(std::ostream& out, const HostPath& path);

}  // namespace vsx
