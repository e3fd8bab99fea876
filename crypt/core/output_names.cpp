/*
 * Derives an encrypted file's name from its source's name, and a restored name from the encrypted
 * one's. The names are built as strings first and then resolved beside the file they came from.
 * Both directions share one test for a repeated extension and must change together, or a restored
 * file would get a wrong name.
 */
#include "crypt/core/output_names.h"

namespace vsx {
namespace {

constexpr std::string_view kEncryptedExtension = ".VSX";

// Whether the base name already ends with the extension, so that the
// whole name is the base name (the restore rule's case).
bool EndsWithExtension(std::string_view baseName, std::string_view extension) {
  // Every string ends with an empty one, so no extension has to be ruled out first.
  return !extension.empty() && baseName.ends_with(extension);
}

// `name`, a path in the folder of `path`, found beside it.
ResolvedPath BesideAs(const ResolvedPath& path, std::string_view name) {
  // The directory part is dropped here, as the folder comes from `path`.
  const PathParts parts = SplitPath(name);
  return Beside(path, parts.baseName + parts.extension);
}

}  // namespace

bool IsEncryptedExtension(std::string_view extension) {
  return extension == ".VSX" || extension == ".vsx";
}

std::string EncryptedNameFor(const PathParts& source, EncryptedNaming naming) {
  std::string name = source.directory + source.baseName;
  // A.TXT gives A.VSX, but A.TXT.TXT keeps its whole name as A.TXT.TXT.VSX: from A.TXT.VSX the
  // restore would take .TXT as already there and give A.TXT.
  if (naming == EncryptedNaming::kWholeName ||
      EndsWithExtension(source.baseName, source.extension)) {
    name += source.extension;
  }
  return name + std::string(kEncryptedExtension);
}

std::string RestoredNameFor(std::string_view encryptedName, std::string_view storedExtension) {
  const PathParts parts = SplitPath(encryptedName);
  std::string name = parts.directory + parts.baseName;
  if (!IsEncryptedExtension(parts.extension) ||
      !EndsWithExtension(parts.baseName, storedExtension)) {
    name += storedExtension;
  }
  return name;
}

std::string RestoredNameStart(std::string_view encryptedName) {
  const PathParts parts = SplitPath(encryptedName);
  const std::string name = parts.baseName + parts.extension;
  // The search starts at the second character, so a leading dot stays: .A.TXT.VSX gives .A, and a
  // name with no later dot is kept whole.
  return parts.directory + name.substr(0, name.find('.', 1));
}

ResolvedPath EncryptedPathFor(const ResolvedPath& source, const PathParts& parts,
                              EncryptedNaming naming) {
  return BesideAs(source, EncryptedNameFor(parts, naming));
}

ResolvedPath RestoredPathFor(const ResolvedPath& encrypted, std::string_view storedExtension) {
  return BesideAs(encrypted, RestoredNameFor(encrypted.dos.Held(), storedExtension));
}

ResolvedPath RestoredPathStart(const ResolvedPath& encrypted) {
  return BesideAs(encrypted, RestoredNameStart(encrypted.dos.Held()));
}

}  // namespace vsx
