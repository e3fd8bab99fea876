// Terminal input to DOS key codes: the byte sequences that xterm, the Linux
// console and tmux send, cut across feeds, and the Esc timeout.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vsx {
namespace {

// One read from the terminal. The quiet before it counts as much as the bytes: the same ESC and
// "[A" give the Up key when 3 ms lie between them, but a pause of 25 ms or more first settles the
// ESC. Empty bytes just let time pass.
struct Feed {
  std::int64_t afterMs;  // time since the previous feed
  // Built from a plain literal, this stops at the first NUL, so a case that feeds byte 0 has to
  // give the length as well, as the Ctrl+@ case does.
  std::string bytes;
};

// The keys are one flat list in which an extended key takes two entries, 0 and then its scan code:
// {0, 72, 'x'} is the Up arrow followed by the letter x, two keys and not three.
struct DecodeCase {
  const char* intent;
  std::vector<Feed> feeds;
  std::vector<int> keys;
};

// Spells the feeds out for a failure message, with control and high bytes made visible, so that a
// failed case does not send live escape sequences to the terminal running the tests. A feed of ESC
// [ A after 3 ms becomes +3ms "\e[A" and a space.
std::string Printable(const std::vector<Feed>& feeds) {
  std::string text;
  for (const Feed& feed : feeds) {
    // Appended piece by piece: GCC 12 at -O3 warns wrongly about
    // "literal" + std::string.
    text += '+';
    text += std::to_string(feed.afterMs);
    text += "ms \"";
    for (const char c : feed.bytes) {
      // Where char is signed, 0xC3 would be -61: it would pass the test for values below 0x20 and
      // be printed sign-extended, as ffffffc3, instead of \xc3.
      const auto b = static_cast<unsigned char>(c);
      if (b == 0x1B) {
        text += "\\e";
      } else if (b < 0x20 || b >= 0x7F) {
        // The text is a backslash, an x and two hex digits, since b is at most 0xFF; with the
        // closing NUL that takes five of the eight bytes.
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", b);
        text += hex;
      } else {
        text.push_back(c);
      }
    }
    text += "\" ";
  }
  return text;
}

// Plays the feeds in order into the caller's decoder, whose state has to last from one feed to the
// next for a cut sequence to be joined. The keys of all feeds collect in one list, so a case
// checks what came out and in which order, not which feed released it.
std::vector<int> Decode(const std::vector<Feed>& feeds, KeyDecoder& decoder) {
  std::vector<int> keys;
  for (const Feed& feed : feeds) DecodeKeys(decoder, feed.bytes, feed.afterMs, keys);
  return keys;
}

// One feed, and then enough quiet for anything pending to settle.
std::vector<Feed> Whole(std::string bytes) {
  // The empty second feed brings no byte, only the full timeout. Without it an input that ends in
  // an open sequence, such as ESC O for Alt+Shift+O, would still be waiting and give no key.
  return {{0, std::move(bytes)}, {kEscTimeoutMilliseconds, ""}};
}

const DecodeCase kCases[] = {
    // Plain keys.
    {"printable ASCII is its own code", Whole("aZ9 ~"), {'a', 'Z', '9', ' ', '~'}},
    {"CR and LF are both Enter", Whole("\r\n"), {13, 13}},
    {"DEL and BS are both Backspace", Whole("\x7f\x08"), {8, 8}},
    {"Tab and other control keys keep their code", Whole("\t\x01"), {9, 1}},
    {"Ctrl+@ is extended, never a bare 0 that would eat the next key",
     Whole(std::string("\0x", 2)),
     {0, 3, 'x'}},

    // Cursor keys, normal and application mode (xterm, tmux).
    {"xterm arrows", Whole("\033[A\033[B\033[C\033[D"), {0, 72, 0, 80, 0, 77, 0, 75}},
    {"application-mode arrows", Whole("\033OA\033OB\033OC\033OD"), {0, 72, 0, 80, 0, 77, 0, 75}},
    {"Home in all four forms", Whole("\033[H\033OH\033[1~\033[7~"), {0, 71, 0, 71, 0, 71, 0, 71}},
    {"End in all four forms", Whole("\033[F\033OF\033[4~\033[8~"), {0, 79, 0, 79, 0, 79, 0, 79}},
    {"PgUp PgDn Ins Del", Whole("\033[5~\033[6~\033[2~\033[3~"), {0, 73, 0, 81, 0, 82, 0, 83}},

    // Function keys.
    {"xterm F1-F4", Whole("\033OP\033OQ\033OR\033OS"), {0, 59, 0, 60, 0, 61, 0, 62}},
    {"vt220 F1 and F5", Whole("\033[11~\033[15~"), {0, 59, 0, 63}},
    {"F6-F10",
     Whole("\033[17~\033[18~\033[19~\033[20~\033[21~"),
     {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
    {"F10, which opens the File menu, with and without modifiers",
     Whole("\033[21~\033[21;2~\033[21;5~"),
     {0, 68, 0, 68, 0, 68}},
    {"Linux console F1-F5",
     Whole("\033[[A\033[[B\033[[C\033[[D\033[[E"),
     {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},

    // Modifiers give the plain key.
    {"Ctrl+Up", Whole("\033[1;5A"), {0, 72}},
    {"Shift+Del", Whole("\033[3;2~"), {0, 83}},
    {"Shift+F1", Whole("\033[1;2P"), {0, 59}},
    {"Shift+Tab", Whole("\033[Z"), {0, 15}},

    // Alt as an Esc prefix, either case.
    {"Alt+F Alt+E Alt+H Alt+K", Whole("\033f\033e\033h\033k"), {0, 33, 0, 18, 0, 35, 0, 37}},
    {"Alt with capitals", Whole("\033F\033K"), {0, 33, 0, 37}},
    {"Alt at both ends of the keyboard rows",
     Whole("\033q\033p\033a\033l\033z\033m"),
     {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50}},
    {"Alt+Shift+O, an ESC O that no byte follows", Whole("\033O"), {0, 24}},

    // Alt as the eighth bit: the Latin-1 letter it makes, as a byte or in
    // UTF-8 (the main screen takes it as Alt; see EighthBitAltScan).
    {"Alt+f as the byte 0xE6 is æ once no continuation follows", Whole("\xe6"), {145}},
    {"Alt+f as U+00E6 in UTF-8 is æ", Whole("\xc3\xa6"), {145}},
    {"Alt+h Alt+k Alt+e as bytes in one read", Whole("\xe8\xeb\xe5"), {138, 137, 134}},
    {"an eighth-bit letter before a plain key keeps both", Whole("\xe6x"), {145, 'x'}},
    {"Alt+Shift+F (0xC6) is Æ; Alt+Shift+A (0xC1) makes Á, which CP437 lacks",
     Whole("\xc6\xc1"),
     {146}},
    {"an eighth-bit byte not yet settled waits", {{0, "\xe6"}, {24, ""}}, {}},

    // Esc and its timeout.
    {"a lone Esc waits for its timeout", {{0, "\033"}}, {}},
    {"a lone Esc is settled after the timeout", {{0, "\033"}, {25, ""}}, {27}},
    {"not yet settled just before the timeout", {{0, "\033"}, {24, ""}}, {}},
    {"Esc then a letter after the timeout is two keys", {{0, "\033"}, {30, "f"}}, {27, 'f'}},
    {"two Esc presses read at once", Whole("\033\033"), {27, 27}},

    // Sequences cut between reads.
    {"a sequence cut after ESC", {{0, "\033"}, {3, "[A"}}, {0, 72}},
    {"a sequence cut in its number", {{0, "\033[1"}, {2, "5"}, {2, "~"}}, {0, 63}},
    {"Alt cut after ESC", {{0, "\033"}, {5, "f"}}, {0, 33}},
    {"a sequence whose rest came too late is dropped", {{0, "\033["}, {30, "A"}}, {'A'}},

    // Several keys in one read.
    {"keys and sequences mixed in one read",
     Whole("\033[Ax\033f\r\033[[A"),
     {0, 72, 'x', 0, 33, 13, 0, 59}},

    // Unknown sequences dropped whole.
    {"an unknown tilde key", Whole("\033[99~x"), {'x'}},
    {"F11 and F12, which DOS keyboards read here do not give", Whole("\033[23~\033[24~"), {}},
    {"a device report with a private marker", Whole("\033[?1;2c"), {}},
    {"an intermediate byte", Whole("\033[1 q"), {}},
    {"an over-long number does not wrap into a known key", Whole("\033[99999999999999999993~"), {}},
    {"Alt with a digit has no code here", Whole("\0331x"), {'x'}},
    {"a sequence broken by a new ESC", Whole("\033[1\033[B"), {0, 80}},
    {"a sequence broken by a control byte keeps the byte", Whole("\033[1\r"), {13}},

    // UTF-8 as CP437.
    {"e acute and a box line", Whole("\xc3\xa9\xe2\x94\x82"), {130, 179}},
    {"a character cut between reads", {{0, "\xc3"}, {1, "\xa9"}}, {130}},
    {"no-break space", Whole("\xc2\xa0"), {255}},
    {"a character CP437 lacks is dropped", Whole("\xe2\x82\xac!"), {'!'}},
    {"the glyph of 13 is not Enter", Whole("\xe2\x99\xaa"), {}},
    {"a broken character keeps the next byte",
     Whole("\xc3"
           "A"),
     {'A'}},
    {"an overlong slash is no slash", Whole("\xc0\xaf\xe0\x80\xaf"), {}},
    {"stray continuation bytes are dropped", Whole("\x80\xbfz"), {'z'}},

    // Pasted text: taken as typed, without what would act as a key.
    {"a key pasted as two lines lands as one line, Enter after the paste",
     Whole("\033[200~0110\r\n1001\r\n\033[201~\r"),
     {'0', '1', '1', '0', '1', '0', '0', '1', 13}},
    {"pasted Tab, Esc, Backspace and arrows are not keys",
     Whole("\033[200~a\tb\x7f\033[Ac\033\033d\033[201~"),
     {'a', 'b', 'c', 'd'}},
    {"pasted UTF-8 is CP437 as typed", Whole("\033[200~\xc3\xa9\033[201~"), {130}},
    {"paste markers cut between reads",
     {{0, "\033[20"}, {1, "0~1\n"}, {1, "0\033[2"}, {1, "01~\n"}},
     {'1', '0', 13}},
    {"the blanks that indent each pasted line are dropped, not those inside it",
     Whole("\033[200~  01 1\n               01\r\n \t 1\033[201~ "),
     {'0', '1', ' ', '1', '0', '1', '1', ' '}},
    {"a paste whose end never came ends when the input pauses",
     {{0, "\033[200~1\n"}, {kPasteTimeoutMilliseconds, "\r"}},
     {'1', 13}},
};

TEST(KeyDecoderTest, DecodesTerminalBytesToDosKeys) {
  for (const DecodeCase& c : kCases) {
    // A new decoder for each case, because some cases end with a sequence still open on purpose,
    // such as the lone Esc, and it would otherwise run into the next case's first bytes.
    KeyDecoder decoder;
    EXPECT_EQ(Decode(c.feeds, decoder), c.keys) << c.intent << ": " << Printable(c.feeds);
  }
}

// Asks right after a single feed, with no quiet behind it as Whole would add, since the timeout
// would settle the very sequences that should still be open. Half a UTF-8 character counts as open
// too, while ESC f is complete at once as Alt+F.
TEST(KeyDecoderTest, PendingOnlyWhileASequenceIsOpen) {
  struct PendingCase {
    const char* bytes;
    bool pending;
  };
  const PendingCase cases[] = {
      {"", false},        {"x", false},      {"\033", true},     {"\033[", true},
      {"\033[1;5", true}, {"\033[A", false}, {"\xe2\x94", true}, {"\033f", false},
  };
  for (const PendingCase& c : cases) {
    KeyDecoder decoder;
    std::vector<int> keys;
    DecodeKeys(decoder, c.bytes, 0, keys);
    EXPECT_EQ(KeyDecoderPending(decoder), c.pending) << Printable({{0, c.bytes}});
  }
}

// Only where a typed character means nothing else: each Latin-1 letter
// that Alt with the eighth bit makes, in either case, is that Alt key.
TEST(KeyDecoderTest, EighthBitLettersAreAltKeys) {
  struct Case {
    int key;  // CP437
    std::optional<int> scan;
  };
  const Case cases[] = {
      {145, 33},                                                    // æ, Alt+f
      {146, 33},                                                    // Æ, Alt+F
      {137, 37},                                                    // ë, Alt+k
      {134, 18},                                                    // å, Alt+e
      {143, 18},                                                    // Å, Alt+E
      {138, 35},                                                    // è, Alt+h
      {160, 30},                                                    // á, Alt+a
      {163, 44},                                                    // ú, Alt+z
      {'f', std::nullopt}, {0, std::nullopt}, {155, std::nullopt},  // ¢ (0xA2): no letter
      {225, std::nullopt},                                          // ß (0xDF): past Z
      {255, std::nullopt},                                          // no-break space
      {256, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(EighthBitAltScan(c.key), c.scan) << c.key;
}

// A decoder that settled a timed-out sequence must read the next one afresh.
TEST(KeyDecoderTest, StartsCleanAfterASettledSequence) {
  KeyDecoder decoder;
  std::vector<int> keys;
  // Leaves a sequence open in the middle of its parameters, with 1 and a separator already read.
  DecodeKeys(decoder, "\033[1;", 0, keys);
  // The 100 ms are four times the 25 ms that settle a lone Esc in the table, so the old sequence
  // is over before ESC O P arrives. Only F1 may come out, with nothing left of the dropped
  // parameters.
  DecodeKeys(decoder, "\033OP", 100, keys);
  EXPECT_EQ(keys, (std::vector<int>{0, 59}));
  EXPECT_FALSE(KeyDecoderPending(decoder));
}

}  // namespace
}  // namespace vsx
