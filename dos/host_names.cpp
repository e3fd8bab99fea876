#include "dos/host_names.h"

#include <optional>
#include <ostream>

#include "cp437/cp437.h"
#include "dos/path_spellings.h"

namespace vsx {

namespace {

constexpr char kHeld = '\0';
constexpr char kStandIn = '?';

void Hold(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    out.push_back(kHeld);
    out.push_back(c);
  }
}

// The CP437 byte that the file operations turn back into exactly `bytes`.
std::optional<char> FaithfulByte(std::string_view bytes, std::optional<char32_t> cp) {
  if (!cp) return std::nullopt;
  const std::optional<std::uint8_t> b = UnicodeToCp437(*cp);
  if (!b || *b == 0 || *b == '\\') return std::nullopt;
  const char c = static_cast<char>(*b);
  if (Cp437ToUtf8(std::string_view(&c, 1)) != bytes) return std::nullopt;
  return c;
}

}  // namespace

std::string PathFromHost(std::string_view hostPath) {
  std::string out;
  out.reserve(hostPath.size());
  for (std::size_t i = 0; i < hostPath.size();) {
    const std::size_t start = i;
    const std::optional<char32_t> cp = DecodeUtf8(hostPath, i);
    const std::string_view bytes = hostPath.substr(start, i - start);
    // "c:name" on the host is a name in the current folder, not drive C:.
    const bool looksLikeDrive = start == 0 && hostPath.size() >= 2 && hostPath[1] == ':';
    const std::optional<char> faithful = FaithfulByte(bytes, cp);
    if (faithful && !looksLikeDrive) {
      out.push_back(*faithful);
    } else {
      Hold(out, bytes);
    }
  }
  return out;
}

bool IsHeldByte(std::string_view path, std::size_t i) {
  // A held byte is never 0, so a 0 before a byte always marks it held.
  return i >= 1 && i < path.size() && path[i - 1] == kHeld && path[i] != kHeld;
}

std::string HostSpelling(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == kHeld && i + 1 < path.size()) {
      out.push_back(path[++i]);
    } else if (c == '\\') {
      out.push_back('/');
    } else if (static_cast<std::uint8_t>(c) < 0x80) {
      // Control bytes stay as they are for the host; only glyphs above 127
      // need translating.
      out.push_back(c);
    } else {
      AppendUtf8(out, static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

bool IsPlainNamePart(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(name[i]);
    if (name[i] == kHeld) {
      // Only what CP437 cannot spell is held for a plain name: bytes of
      // characters beyond ASCII, and a '\' that is part of a host name.
      if (i + 1 == name.size()) return false;
      const auto held = static_cast<std::uint8_t>(name[++i]);
      if (held < 0x80 && held != '\\') return false;
    } else if (name[i] == '/' || name[i] == '\\' || b < 32 || b == 127) {
      return false;
    }
  }
  return true;
}

std::string PathForScreen(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    if (path[i] != kHeld) {
      out.push_back(path[i++]);
      continue;
    }
    std::string held;
    while (i + 1 < path.size() && path[i] == kHeld) {
      held.push_back(path[i + 1]);
      i += 2;
    }
    if (i + 1 == path.size() && path[i] == kHeld) ++i;  // a stray mark shows nothing
    for (std::size_t k = 0; k < held.size();) {
      const std::optional<char32_t> cp = DecodeUtf8(held, k);
      const std::optional<std::uint8_t> b = cp ? UnicodeToCp437(*cp) : std::nullopt;
      out.push_back(b && *b != 0 ? static_cast<char>(*b) : kStandIn);
    }
  }
  return out;
}

DosPath DosPath::FromHost(std::string_view hostPath) {
  return DosPath(PathFromHost(hostPath));
}

std::string DosPath::ForScreen() const {
  return PathForScreen(held_);
}

std::string DosPath::HostSpelling() const {
  return vsx::HostSpelling(held_);
}

std::ostream& operator<<(std::ostream& out, const DosPath& path) {
  return out << path.ForScreen();
}

std::ostream& operator<<(std::ostream& out, const HostPath& path) {
  return out << path.Bytes();
}

}  // namespace vsx
