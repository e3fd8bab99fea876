// The names encrypt gives a .VSX and decrypt gives the file it restores,
// one rule for the menus and the command line.
//
// A .VSX is named after its source's base name (LETTER.TXT gives
// LETTER.VSX), or after its whole name (LETTER.TXT.VSX) where the caller
// asks for that, so that IMG_0001.JPG and IMG_0001.CR2 of one folder can
// both be encrypted. Decrypting gives the .VSX's directory and base name
// the stored extension; a base name that ends with the stored extension
// already (IMG_0001.CR2.VSX holding .CR2) is the whole name itself. So
// that every name comes back as itself either way, a source whose base
// name ends with its own extension (a.jpg.jpg, which the base name's .VSX
// would restore as a.jpg) is named by its whole name.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_path.h"

namespace vsx {

enum class EncryptedNaming {
  kBaseName,   // LETTER.TXT gives LETTER.VSX
  kWholeName,  // LETTER.TXT gives LETTER.TXT.VSX
};

// Whether a name's extension marks it as encrypted: exactly ".VSX" or
// ".vsx" (other mixtures of case do not).
bool IsEncryptedExtension(std::string_view extension);

// The .VSX's name for the source split as `source`.
std::string EncryptedNameFor(const PathParts& source, EncryptedNaming naming);
// The same for the source found as `source` and split as `parts`, found in
// its folder (dos/resolved_path.h) and not again from the text.
ResolvedPath EncryptedPathFor(const ResolvedPath& source, const PathParts& parts,
                              EncryptedNaming naming);

// The name restored from the encrypted file named `encryptedName` with the
// stored extension `storedExtension`.
std::string RestoredNameFor(std::string_view encryptedName, std::string_view storedExtension);

// The same for the encrypted file found as `encrypted`: the restored name
// lies in its folder, found from it (dos/resolved_path.h) and not again
// from the text.
ResolvedPath RestoredPathFor(const ResolvedPath& encrypted, std::string_view storedExtension);

// The start that every name `RestoredNameFor` can give for `encryptedName`
// shares, whatever the stored extension: its directory and its last part
// up to the first dot after that part's first character. Two encrypted
// files that can restore to one name have the same.
std::string RestoredNameStart(std::string_view encryptedName);
// The same found beside the encrypted file found as `encrypted`.
ResolvedPath RestoredPathStart(const ResolvedPath& encrypted);

}  // namespace vsx
