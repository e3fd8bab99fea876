#include "keys/data/key_pair.h"

#include <cstddef>
#include <cstdint>

#include "dos/drive_lock.h"
#include "dos/file_operations.h"
#include "dos/output_file.h"
#include "dos/random_source.h"
#include "keys/data/key_derivation.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"

namespace vsx {

namespace {

// Every reason known beforehand why either file could not take its name, so
// that no such reason shows between the two renames. The private key file's
// own mode (0400) does not protect it.
void CheckPairTargets() {
  CheckReplaceable(kPersonalDataPath);
  CheckReplaceable(kPrivateKeyPath, Links::kReplace, OldFileMode::kIgnored);
}

}  // namespace

KeyBits MakeNewKeyPair(std::string_view userName, const BeforeKeyDigit& beforeDigit) {
  // Checked first too, so that a refusal comes before the wait for the
  // digits.
  CheckPairTargets();
  OutputFile personalData = StartPersonalDataFile(userName);
  KeyBits publicKey;
  for (std::size_t i = 0; i < publicKey.size(); ++i) {
    if (beforeDigit) beforeDigit(static_cast<int>(i) + 1);
    publicKey[i] = static_cast<std::uint8_t>(RandomBelow(2));
    WritePublicKeyDigit(personalData, i, publicKey[i]);
  }
  OutputFile privateKey = CreatePrivateKeyFile(DerivePrivateKey(publicKey));
  personalData.Stage();
  privateKey.Stage();
  // Another program's pair goes in whole before or after this one.
  const DriveLock lock(kPersonalDataPath);
  CheckPairTargets();
  privateKey.Publish(NameRule::kReplace, OutputFile::FolderSync::kLater);
  personalData.Publish(NameRule::kReplace, OutputFile::FolderSync::kLater);
  privateKey.SyncTargetFolder();
  personalData.SyncTargetFolder();
  return publicKey;
}

}  // namespace vsx
