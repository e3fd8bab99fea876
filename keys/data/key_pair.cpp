#include "keys/data/key_pair.h"

#include <cstddef>
#include <cstdint>

#include "dos/file_operations.h"
#include "dos/output_file.h"
#include "dos/random_source.h"
#include "keys/data/key_derivation.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"

namespace vsx {

KeyBits MakeNewKeyPair(std::string_view userName, const BeforeKeyDigit& beforeDigit) {
  CheckReplaceable(kPersonalDataPath);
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
  privateKey.Publish(NameRule::kReplace, OutputFile::FolderSync::kLater);
  personalData.Publish(NameRule::kReplace, OutputFile::FolderSync::kLater);
  privateKey.SyncTargetFolder();
  personalData.SyncTargetFolder();
  return publicKey;
}

}  // namespace vsx
