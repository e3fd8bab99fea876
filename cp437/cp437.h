// Code page 437: the one character set inside the program.
//
// Every text the program draws or stores is a string of CP437 bytes, one byte
// per screen cell. Source files spell literals in UTF-8 for readability; the
// `_cp` literal converts them at compile time, so a glyph that CP437 lacks is a
// build error rather than a wrong cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vsx {

// The Unicode code point shown for each CP437 byte, glyphs of 1-31 and 127
// included (0 shows as a blank).
inline constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The CP437 byte for a code point, if CP437 has it. Code points below 128 are
// themselves (control codes included), so typed ASCII passes unchanged.
constexpr std::optional<std::uint8_t> UnicodeToCp437(char32_t cp) {
  if (cp < 128) return static_cast<std::uint8_t>(cp);
  for (int b = 128; b < 256; ++b) {
    if (kCp437ToUnicode[b] == cp) return static_cast<std::uint8_t>(b);
  }
  // The glyphs of 1-31 and 127 map back too, for text pasted from a screen.
  for (int b = 1; b < 32; ++b) {
    if (kCp437ToUnicode[b] == cp) return static_cast<std::uint8_t>(b);
  }
  if (cp == U'\u2302') return 127;
  return std::nullopt;
}

// Appends the UTF-8 form of one CP437 byte.
void AppendUtf8(std::string& out, std::uint8_t cp437);
// The UTF-8 form of a CP437 string.
std::string Cp437ToUtf8(std::string_view cp437);
// The CP437 form of a UTF-8 string; characters CP437 lacks and malformed
// sequences are dropped.
std::string Utf8ToCp437(std::string_view utf8);

// Decodes one UTF-8 sequence starting at `s[i]`, advancing `i`. Returns
// nullopt (and skips one byte) for a malformed sequence.
constexpr std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return std::nullopt;
  }
  if (i + extra >= s.size()) {
    ++i;
    return std::nullopt;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms (C0 AF for '/'), surrogates and code points past the
  // last plane are malformed: taking them would let a typed path hide a
  // separator.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += extra + 1;
  return cp;
}

namespace cp437_detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t k = 0; k < N; ++k) bytes[k] = s[k];
  }
  constexpr std::string_view view() const { return {bytes, N - 1}; }
};

template <std::size_t N>
constexpr std::size_t Cp437Length(const Utf8Literal<N>& lit) {
  std::size_t count = 0;
  const std::string_view s = lit.view();
  for (std::size_t i = 0; i < s.size();) {
    if (!DecodeUtf8(s, i)) throw "malformed UTF-8 in a CP437 literal";
    ++count;
  }
  return count;
}

template <std::size_t N>
struct Cp437Text {
  char bytes[N + 1]{};
  constexpr operator std::string_view() const { return {bytes, N}; }
  constexpr std::string_view view() const { return {bytes, N}; }
  std::string str() const { return std::string(bytes, N); }
  static constexpr std::size_t size() { return N; }
};

}  // namespace cp437_detail

// "╔══ Title ══╗"_cp is the CP437 byte string of a UTF-8 literal, made at
// compile time.
template <cp437_detail::Utf8Literal L>
consteval auto operator""_cp() {
  constexpr std::size_t n = cp437_detail::Cp437Length(L);
  cp437_detail::Cp437Text<n> out{};
  const std::string_view s = L.view();
  std::size_t j = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto cp = DecodeUtf8(s, i);
    const auto byte = UnicodeToCp437(*cp);
    if (!byte) throw "character not in code page 437";
    out.bytes[j++] = static_cast<char>(*byte);
  }
  return out;
}

}  // namespace vsx
