// Host names that code page 437 cannot spell.
//
// A path the program holds is CP437 text. A host path taken as it stands
// (a command-line argument, HOME) may hold characters CP437 lacks, bytes
// that are not UTF-8 at all, or a '\' or a leading "c:" that are part of a
// name. Each such byte is held as byte 0 followed by the byte itself. No key
// types byte 0, so a typed path never holds one; the file operations turn
// each pair back into its byte, and the screens show a stand-in glyph.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vsx {

// The held form of a host path; it names the very same host file.
std::string PathFromHost(std::string_view hostPath);

// The host spelling of a held path: CP437 in UTF-8, '\' as '/', held bytes
// as they were.
std::string HostSpelling(std::string_view path);

// Whether byte `i` of a held path is a held host byte.
bool IsHeldByte(std::string_view path, std::size_t i);

// True when `name` is one plain part of a path: no '\' or '/' separates
// folders in it, and no control character, typed or held, makes a name that
// no one can type or list plainly; held characters beyond ASCII are plain.
bool IsPlainNamePart(std::string_view name);

// The path as a screen shows it: each held character in the CP437 glyph
// that looks like it, or '?' when CP437 has none (or it was no UTF-8).
std::string PathForScreen(std::string_view path);

}  // namespace vsx
