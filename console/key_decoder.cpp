#include "console/key_decoder.h"

#include <array>
#include <optional>

#include "console/console.h"
#include "cp437/cp437.h"

namespace vsx {
namespace {

using State = KeyDecoder::State;

constexpr int kScanHome = 71;
constexpr int kScanEnd = 79;
constexpr int kScanPgUp = 73;
constexpr int kScanPgDn = 81;
constexpr int kScanIns = 82;
constexpr int kScanDel = 83;
constexpr int kScanF1 = 59;
constexpr int kScanF6 = 64;
constexpr int kScanShiftTab = 15;
constexpr int kScanCtrlAt = 3;

// BIOS scan codes of Alt+A ... Alt+Z.
constexpr std::array<int, 26> kAltLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};

// ESC [ 200 ~ and ESC [ 201 ~ around pasted text.
constexpr int kPasteStart = 200;
constexpr int kPasteEnd = 201;

// Longer first parameters than any key uses mark a sequence as unknown
// rather than letting the number grow without bound.
constexpr int kParamLimit = 1000;

void Extended(std::vector<int>& keys, int scan) {
  keys.push_back(0);
  keys.push_back(scan);
}

void StartSequence(KeyDecoder& d, State state) {
  d.state = state;
  d.firstParam = 0;
  d.inFirstParam = true;
  d.anyParam = false;
  d.unknown = false;
}

// The extended key of ESC [ <n> ~.
std::optional<int> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kScanHome;
    case 2:
      return kScanIns;
    case 3:
      return kScanDel;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kScanF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kScanF6 + (n - 17);
    default:
      return std::nullopt;
  }
}

// The extended key of a final letter shared by ESC [ and ESC O; modifier
// parameters (ESC [ 1 ; 5 A) are ignored, giving the plain key.
std::optional<int> LetterKey(char final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kScanF1 + (final - 'P');
    default:
      return std::nullopt;
  }
}

void FinishCsi(KeyDecoder& d, char final, std::vector<int>& keys) {
  d.state = State::kGround;
  if (d.unknown) return;
  if (final == '~' && (d.firstParam == kPasteStart || d.firstParam == kPasteEnd)) {
    d.inPaste = d.firstParam == kPasteStart;
    d.pasteLineStart = true;
    return;
  }
  // Pasted text holds no keys of its own.
  if (d.inPaste) return;
  std::optional<int> scan;
  if (final == '~') {
    scan = TildeKey(d.firstParam);
  } else if (final == 'Z') {
    scan = kScanShiftTab;
  } else {
    scan = LetterKey(final);
  }
  if (scan) Extended(keys, *scan);
}

void FinishSs3(KeyDecoder& d, char final, std::vector<int>& keys) {
  d.state = State::kGround;
  if (d.unknown || d.inPaste) return;
  if (const auto scan = LetterKey(final)) Extended(keys, *scan);
}

// A parameter byte (0x30-0x3F) of ESC [ or ESC O.
void TakeParam(KeyDecoder& d, char b) {
  d.anyParam = true;
  if (b >= '0' && b <= '9') {
    if (d.inFirstParam && !d.unknown) {
      d.firstParam = d.firstParam * 10 + (b - '0');
      if (d.firstParam >= kParamLimit) d.unknown = true;
    }
  } else if (b == ';' || b == ':') {
    d.inFirstParam = false;
  } else {
    d.unknown = true;  // a private marker: a report, not a key
  }
}

void FinishUtf8(KeyDecoder& d, std::vector<int>& keys) {
  d.state = State::kGround;
  const std::string_view text(d.utf8, d.utf8Length);
  std::size_t i = 0;
  const auto cp = DecodeUtf8(text, i);
  // Overlong forms are not characters; they would smuggle in ASCII.
  constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
  if (!cp || *cp < kLeast[d.utf8Length]) return;
  const auto byte = UnicodeToCp437(*cp);
  // The glyphs of control codes (♪ is 13) would act as keys such as Enter.
  if (byte && *byte >= 32) keys.push_back(*byte);
}

// A byte of 0xC0 and above that begins no UTF-8 character is read as the
// Latin-1 character it is: what a terminal sends where its locale is not
// UTF-8, or where Alt sets the eighth bit of a letter (Alt+f as 0xE6).
void Latin1(unsigned char b, std::vector<int>& keys) {
  const auto byte = UnicodeToCp437(b);
  if (byte && *byte >= 32) keys.push_back(*byte);
}

void Ground(KeyDecoder& d, unsigned char b, std::vector<int>& keys) {
  const bool lineStart = d.pasteLineStart;
  d.pasteLineStart = false;
  if (b == 0x1B) {
    d.state = State::kEscape;
  } else if (d.inPaste && (b < 0x20 || b == 0x7F || (b == ' ' && lineStart))) {
    // A pasted line break, tab or other control byte is dropped, and so are
    // the blanks that indent a pasted line: the second line of a key copied
    // from a box comes indented to where the box shows it.
    d.pasteLineStart = lineStart || b == '\r' || b == '\n';
  } else if (b == '\r' || b == '\n') {
    keys.push_back(kKeyEnter);
  } else if (b == 0x7F || b == 0x08) {
    keys.push_back(kKeyBackspace);
  } else if (b == 0) {
    Extended(keys, kScanCtrlAt);  // a bare 0 would swallow the next key
  } else if (b < 0x80) {
    keys.push_back(b);
  } else if (b >= 0xC2 && b <= 0xF4) {
    d.state = State::kUtf8;
    d.utf8[0] = static_cast<char>(b);
    d.utf8Length = 1;
    d.utf8Needed = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  } else if (b >= 0xC0) {
    Latin1(b, keys);
  }
  // Stray continuation bytes (0x80-0xBF) start nothing and are dropped.
}

void Feed(KeyDecoder& d, unsigned char b, std::vector<int>& keys);

// A byte that cannot continue the current sequence ends it unknown and is
// then taken on its own.
void Abort(KeyDecoder& d, unsigned char b, std::vector<int>& keys) {
  d.state = State::kGround;
  Feed(d, b, keys);
}

void Feed(KeyDecoder& d, unsigned char b, std::vector<int>& keys) {
  const char c = static_cast<char>(b);
  switch (d.state) {
    case State::kGround:
      Ground(d, b, keys);
      return;
    case State::kEscape:
      if (c == '[') {
        StartSequence(d, State::kCsi);
      } else if (d.inPaste) {
        Abort(d, b, keys);  // a pasted Esc is dropped; what follows is text
      } else if (c == 'O') {
        StartSequence(d, State::kSs3);
      } else if (b == 0x1B) {
        keys.push_back(kKeyEsc);  // the first of two, the second now pending
      } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        const int letter = (c >= 'a' ? c - 'a' : c - 'A');
        Extended(keys, kAltLetterScan[static_cast<std::size_t>(letter)]);
        d.state = State::kGround;
      } else {
        d.state = State::kGround;  // Alt with a key that has no code here
      }
      return;
    case State::kCsi:
      if (c == '[' && !d.anyParam && !d.unknown) {
        d.state = State::kCsiLinux;
      } else if (b >= 0x30 && b <= 0x3F) {
        TakeParam(d, c);
      } else if (b >= 0x20 && b <= 0x2F) {
        d.unknown = true;  // intermediate bytes belong to no key
      } else if (b >= 0x40 && b <= 0x7E) {
        FinishCsi(d, c, keys);
      } else {
        Abort(d, b, keys);
      }
      return;
    case State::kCsiLinux:
      if (b >= 0x40 && b <= 0x7E) {
        d.state = State::kGround;
        if (c >= 'A' && c <= 'E') Extended(keys, kScanF1 + (c - 'A'));
      } else {
        Abort(d, b, keys);
      }
      return;
    case State::kSs3:
      if (b >= 0x30 && b <= 0x3F) {
        TakeParam(d, c);
      } else if (b >= 0x40 && b <= 0x7E) {
        FinishSs3(d, c, keys);
      } else {
        Abort(d, b, keys);
      }
      return;
    case State::kUtf8:
      if ((b & 0xC0) != 0x80) {
        if (d.utf8Length == 1) Latin1(static_cast<unsigned char>(d.utf8[0]), keys);
        Abort(d, b, keys);
        return;
      }
      d.utf8[d.utf8Length++] = c;
      if (d.utf8Length == d.utf8Needed) FinishUtf8(d, keys);
      return;
  }
}

// What a pending sequence means once no more bytes follow in time.
void Settle(KeyDecoder& d, std::vector<int>& keys) {
  if (d.inPaste) {
    // nothing pasted is a key
  } else if (d.state == State::kEscape) {
    keys.push_back(kKeyEsc);
  } else if (d.state == State::kSs3 && !d.anyParam) {
    Extended(keys, kAltLetterScan['O' - 'A']);  // Alt+Shift+O sends ESC O
  } else if (d.state == State::kUtf8 && d.utf8Length == 1) {
    Latin1(static_cast<unsigned char>(d.utf8[0]), keys);  // no character followed
  }
  d.state = State::kGround;
}

}  // namespace

void DecodeKeys(KeyDecoder& decoder, std::string_view bytes, std::int64_t millisecondsSinceLastByte,
                std::vector<int>& keys) {
  if (decoder.state != State::kGround && millisecondsSinceLastByte >= kEscTimeoutMilliseconds) {
    Settle(decoder, keys);
  }
  if (decoder.inPaste && millisecondsSinceLastByte >= kPasteTimeoutMilliseconds) {
    decoder.inPaste = false;
  }
  for (const char c : bytes) Feed(decoder, static_cast<unsigned char>(c), keys);
}

std::optional<int> EighthBitAltScan(int key) {
  if (key < 0x80 || key > 0xFF) return std::nullopt;
  const char32_t latin1 = kCp437ToUnicode[static_cast<std::size_t>(key)];
  const bool upper = latin1 >= 0xC1 && latin1 <= 0xDA;
  const bool lower = latin1 >= 0xE1 && latin1 <= 0xFA;
  if (!upper && !lower) return std::nullopt;
  return kAltLetterScan[(latin1 & 0x1F) - 1];
}

bool KeyDecoderPending(const KeyDecoder& decoder) {
  return decoder.state != State::kGround;
}

}  // namespace vsx
