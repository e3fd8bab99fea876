// The command-line mode's exit codes. A failed file operation gives its
// run-time error number (2 to 5, 100, 101), as the full-screen program does;
// each refusal a script may need to tell apart has a code of its own, clear
// of those numbers and of 1, the full-screen program's normal end.
#pragma once

namespace vsx {

inline constexpr int kExitOk = 0;
// `vsx128 key`, encrypt (the sender) and decrypt need the user's own key
// pair; none was made yet.
inline constexpr int kExitNoPersonalKey = 10;
// decrypt and info: the file does not begin like a .VSX; encrypt: the file
// already is one (its extension is .VSX or .vsx).
inline constexpr int kExitNotEncrypted = 11;
// No record of that user name (or no single one), or a record whose key is
// not 64 digits 0 and 1.
inline constexpr int kExitBadRecipient = 12;
// The output's name is taken (decrypt without --force, encrypt always) or
// too long for its folder, or a key pair is there and `key new` was not
// told --yes.
inline constexpr int kExitNameInUse = 13;
// The .VSX was encrypted to another user's key.
inline constexpr int kExitKeyMismatch = 14;
// `book add`: the book holds 200 records, the most it can hold.
inline constexpr int kExitBookFull = 15;
// `book add`: the user name is in the book with another key, and
// --same-name was not given.
inline constexpr int kExitNameInBook = 16;
// The address book or the key pair could not be locked against other
// programs (the file system refuses both kinds of lock), so it was not
// changed.
inline constexpr int kExitNoLock = 17;
// `book`, `book check` and `book export`: the address book holds lines
// that no door of the program writes (left by an earlier version or by
// hand); they are named on standard error and left out of what scripts
// read. `key`: the user's own name is such a line.
inline constexpr int kExitDamagedBook = 18;
// Standard output or standard error could not be written (a full disk, a
// closed pipe): the results were not all delivered.
inline constexpr int kExitOutputFailed = 19;
// decrypt: the .VSX's body does not begin with the bytes its header holds,
// so it was damaged or changed since it was made; nothing was written and
// the .VSX was kept.
inline constexpr int kExitDamagedFile = 20;
// Unknown subcommand or option, a missing or extra argument, or a user name
// or key that the program does not store (`key new`, `book add`).
inline constexpr int kExitBadCommandLine = 64;

// The full-screen program found no terminal it can draw on (TERM unset or
// unknown, too small a window, no terminal at all). It shares its number
// with run-time error 2, as it always has.
inline constexpr int kExitNoTerminal = 2;

}  // namespace vsx
