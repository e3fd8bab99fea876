#include "cli/quoting.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cp437/cp437.h"
#include "dos/host_names.h"
#include "dos/run_time_error.h"

namespace vsx {
namespace {

// A character a terminal shows as it is: no control character and no
// mark that turns or hides text.
bool Inert(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
  if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
      (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF) {
    return false;
  }
  return true;
}

// The quote itself is never plain, so that a plain name never looks like
// a quoted one.
bool Shown(char32_t cp) {
  return Inert(cp) && cp != '\'';
}

// One piece of a name: either text to show as it is, or bytes to escape.
struct Piece {
  std::size_t length;
  bool shown;
};

Piece NextPiece(std::string_view bytes, std::size_t at) {
  std::size_t i = at;
  const std::optional<char32_t> cp = DecodeUtf8(bytes, i);
  if (cp && Shown(*cp)) return {i - at, true};
  // A character that is not shown is escaped byte by byte, as is a byte
  // that begins no UTF-8 character.
  return {cp ? i - at : 1, false};
}

}  // namespace

std::string QuotedName(std::string_view bytes) {
  bool plain = !bytes.empty();
  for (std::size_t at = 0; plain && at < bytes.size();) {
    const Piece piece = NextPiece(bytes, at);
    plain = piece.shown;
    at += piece.length;
  }
  if (plain) return std::string(bytes);

  std::string out;
  bool inText = false;
  bool inEscapes = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const Piece piece = NextPiece(bytes, at);
    if (piece.shown) {
      if (inEscapes) out += '\'';
      if (!inText) out += '\'';
      inEscapes = false;
      inText = true;
      out.append(bytes.substr(at, piece.length));
    } else if (bytes[at] == '\'') {
      if (inText || inEscapes) out += '\'';
      inText = inEscapes = false;
      out += "\\'";
    } else {
      if (inText) out += '\'';
      if (!inEscapes) out += "$'";
      inText = false;
      inEscapes = true;
      for (std::size_t i = 0; i < piece.length; ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[at + i]);
        out += '\\';
        out += static_cast<char>('0' + (b >> 6));
        out += static_cast<char>('0' + ((b >> 3) & 7));
        out += static_cast<char>('0' + (b & 7));
      }
    }
    at += piece.length;
  }
  if (inText || inEscapes) out += '\'';
  if (out.empty()) out = "''";
  return out;
}

bool ShownAsItIs(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> cp = DecodeUtf8(text, at);
    if (!cp || !Inert(*cp)) return false;
  }
  return true;
}

std::string NameInMessage(std::string_view bytes, char mark) {
  std::string shown = QuotedName(bytes);
  if (shown == bytes) shown = mark + shown + mark;
  return shown;
}

std::string ShownErrorLine(const RunTimeError& failure) {
  if (failure.path.empty() || failure.pathAt > failure.pathEnd ||
      failure.pathEnd > failure.line.size()) {
    return failure.line;
  }
  const std::string& path = failure.path;
  // A path on drive C: is the program's own, spelt as DOS spells it; any
  // other is a host path, shown as the host spells it.
  const bool onDrive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
                       !IsHeldByte(path, 0);
  // What follows the path (a note added to the line) stays.
  return failure.line.substr(0, failure.pathAt) +
         QuotedName(onDrive ? Cp437ToUtf8(path) : HostSpelling(path)) +
         failure.line.substr(failure.pathEnd);
}

}  // namespace vsx
