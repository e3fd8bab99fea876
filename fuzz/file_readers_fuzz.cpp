// The readers of outside files on real files: the input becomes the address
// book, the private key file, the personal data file and an open encrypted
// file of a drive in a temporary folder, and each reader the program uses
// must give exactly what its parser gives for the same bytes in memory, so
// the file layer's buffering adds and loses nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "crypt/format/encrypted_header.h"
#include "dos/dos_path.h"
#include "dos/input_file.h"
#include "dos/resolved_path.h"
#include "dos/run_time_error.h"
#include "keys/data/address_book_file.h"
#include "keys/data/personal_data_file.h"
#include "keys/data/private_key_file.h"

namespace {

std::string driveRoot;
vsx::AddressBookSlots fromBytes;
vsx::AddressBookSlots fromFile;

void Put(const std::string& hostPath, std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::abort();
  }
  if (std::fclose(file) != 0) std::abort();
}

bool SameHeader(const vsx::EncryptedHeader& a, const vsx::EncryptedHeader& b) {
  return a.recipientName == b.recipientName && a.senderName == b.senderName &&
         a.senderKey == b.senderKey && a.recipientKey == b.recipientKey &&
         a.leadingBytes == b.leadingBytes && a.sourceExtension == b.sourceExtension;
}

void CheckReaders(std::span<const std::uint8_t> bytes) {
  vsx::LoadAddressBook(fromFile);
  vsx::ParseAddressBookBytes(bytes, fromBytes);
  if (fromFile.recordCount != fromBytes.recordCount || fromFile.names != fromBytes.names ||
      fromFile.keys != fromBytes.keys) {
    std::abort();
  }
  if (vsx::ReadPrivateKeyFile(vsx::Resolve(vsx::kPrivateKeyPath)) !=
      vsx::ParsePrivateKeyBytes(bytes))
    std::abort();
  if (vsx::ReadPersonalDataLines(vsx::Resolve(vsx::kPersonalDataPath)) !=
      vsx::ParsePersonalDataLinesBytes(bytes))
    std::abort();
  const vsx::SenderData sender = vsx::ReadSenderData(vsx::Resolve(vsx::kPersonalDataPath));
  const vsx::SenderData senderFromBytes = vsx::ParseSenderDataBytes(bytes);
  if (sender.userName != senderFromBytes.userName ||
      sender.publicKey != senderFromBytes.publicKey) {
    std::abort();
  }

  vsx::InputFile file = vsx::InputFile::Open(vsx::Resolve("letter.vsx"));
  vsx::EncryptedHeader header;
  const vsx::HeaderResult result =
      vsx::ReadEncryptedHeader([&file] { return file.ReadByte(); }, header);
  vsx::BytesReader reader{bytes};
  vsx::EncryptedHeader headerFromBytes;
  if (result != vsx::ReadEncryptedHeader(reader, headerFromBytes) ||
      !SameHeader(header, headerFromBytes)) {
    std::abort();
  }
}

void RemoveDrive() {
  for (const char* name : {"/vsx10/records.dat", "/vsx10/pdata.dat", "/vsx.dat", "/letter.vsx"}) {
    unlink((driveRoot + name).c_str());
  }
  rmdir((driveRoot + "/vsx10").c_str());
  rmdir(driveRoot.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vsx-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  driveRoot = pattern;
  if (mkdir((driveRoot + "/vsx10").c_str(), 0700) != 0) std::abort();
  if (chdir(pattern) != 0) std::abort();
  vsx::SetDriveRoot(driveRoot);
  std::atexit(RemoveDrive);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Put(driveRoot + "/vsx10/records.dat", bytes);
  Put(driveRoot + "/vsx.dat", bytes);
  Put(driveRoot + "/vsx10/pdata.dat", bytes);
  Put(driveRoot + "/letter.vsx", bytes);
  try {
    CheckReaders(bytes);
  } catch (const vsx::RunTimeError&) {
    std::abort();  // every file is there and readable
  }
  return 0;
}
