#include "cli/output/quoting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "cli/output/standard_streams.h"
#include "cli/output/terminal_unsafe.h"
#include "cp437/cp437.h"
#include "dos/host_names.h"
#include "dos/run_time_error.h"

namespace vsx {
namespace {

// A character that the shell takes for more than itself, so that a name
// holding one is quoted: at any place, or ('#', '~') at the start of a word.
// '{' and '}' are among them wherever they stand, since a name such as
// "{a,b}" pasted bare would be two words to bash.
bool ShellSpecial(char32_t cp, bool first) {
  if (cp == '#' || cp == '~') return first;
  return cp < 0x80 && std::string_view(" !\"$&'()*;<=>?[\\]^`{|}").find(static_cast<char>(cp)) !=
                          std::string_view::npos;
}

// Characters that mean the same between double quotes as they do bare: a
// name of these and "'" is shown as "O'Brien", which reads better than
// 'O'\''Brien'.
bool SameInDoubleQuotes(char32_t cp) {
  return cp == ' ' || cp == '#' || cp == '~' || cp == '\'' || !ShellSpecial(cp, false);
}

// One piece of a name: a character to show (inside quotes where the name
// needs them), or the bytes of one to escape.
struct Piece {
  std::size_t length;
  bool shown;
  char32_t cp;  // where shown
};

Piece NextPiece(std::string_view bytes, std::size_t at) {
  std::size_t i = at;
  const std::optional<char32_t> cp = DecodeUtf8(bytes, i);
  if (cp && !KeptFromTerminal(*cp)) return {i - at, true, *cp};
  // A character kept from the terminal is escaped byte by byte, as is a
  // byte that begins no UTF-8 character.
  return {cp ? i - at : 1, false, 0};
}

void AppendEscape(std::string& out, std::uint8_t b) {
  constexpr std::string_view kLetters = "abtnvfr";  // \a (7) to \r (13)
  out += '\\';
  if (b >= 7 && b <= 13) {
    out += kLetters[b - 7];
    return;
  }
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

// Letters, digits and the few marks most names are made of: such a name
// is shown bare, as the whole walk below would find, without decoding it.
bool PlainName(std::string_view bytes) {
  return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("./-_+,:@%").find(c) != std::string_view::npos;
  });
}

}  // namespace

std::string QuotedName(std::string_view bytes) {
  if (PlainName(bytes)) return std::string(bytes);
  bool bare = !bytes.empty();
  bool escapes = false;
  bool quote = false;
  bool doubleQuotes = true;
  for (std::size_t at = 0; at < bytes.size();) {
    const Piece piece = NextPiece(bytes, at);
    if (!piece.shown) {
      escapes = true;
    } else {
      quote = quote || piece.cp == '\'';
      bare = bare && !ShellSpecial(piece.cp, at == 0);
      doubleQuotes = doubleQuotes && SameInDoubleQuotes(piece.cp);
    }
    at += piece.length;
  }
  if (bare && !escapes) return std::string(bytes);
  std::string out;
  if (quote && doubleQuotes && !escapes) {
    out += '"';
    out += bytes;
    out += '"';
    return out;
  }

  bool inText = false;
  bool inEscapes = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const Piece piece = NextPiece(bytes, at);
    if (piece.shown && piece.cp != '\'') {
      if (inEscapes) out += '\'';
      if (!inText) out += '\'';
      inEscapes = false;
      inText = true;
      out.append(bytes.substr(at, piece.length));
    } else if (piece.shown) {
      if (inText || inEscapes) out += '\'';
      inText = inEscapes = false;
      out += "\\'";
    } else {
      if (inText) out += '\'';
      if (!inEscapes) out += "$'";
      inText = false;
      inEscapes = true;
      for (std::size_t i = 0; i < piece.length; ++i) {
        AppendEscape(out, static_cast<std::uint8_t>(bytes[at + i]));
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
    if (!cp || KeptFromTerminal(*cp)) return false;
  }
  return true;
}

std::string NameInMessage(std::string_view bytes, char mark) {
  std::string shown = QuotedName(bytes);
  if (shown == bytes) shown = mark + shown + mark;
  return shown;
}

std::string ShownFile(std::string_view shown) {
  return shown == kStandardInputName ? std::string(shown) : QuotedName(shown);
}

std::string ShownDrivePath(std::string_view utf8) {
  return ShownAsItIs(utf8) ? std::string(utf8) : QuotedName(utf8);
}

std::string ShownErrorLine(const RunTimeError& failure) {
  if (failure.pathAt > failure.pathEnd || failure.pathEnd > failure.line.size() ||
      (failure.path.empty() && failure.pathAt == 0)) {
    return failure.line;
  }
  const std::string& path = failure.path;
  // An empty path (an empty FILE argument) is shown too, as '', rather
  // than as nothing after the line's last colon.
  if (path.empty()) {
    return failure.line.substr(0, failure.pathAt) + QuotedName(path) +
           failure.line.substr(failure.pathEnd);
  }
  // A path on drive C: is the program's own, spelt as DOS spells it; any
  // other is a host path, shown as the host spells it.
  const bool onDrive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
                       !IsHeldByte(path, 0);
  // What follows the path (a note added to the line) stays.
  return failure.line.substr(0, failure.pathAt) +
         (onDrive ? ShownDrivePath(Cp437ToUtf8(path)) : QuotedName(HostSpelling(path))) +
         failure.line.substr(failure.pathEnd);
}

}  // namespace vsx
