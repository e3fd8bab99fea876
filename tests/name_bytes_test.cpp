// Every byte value in a user name, through every door that takes one in:
// each is refused at all of them, or the name is stored and a file
// encrypted to it and from it decrypts with that very name in its header.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/core/encrypt_core.h"
#include "crypt/format/name_field.h"
#include "dos/resolved_path.h"
#include "keys/address_book_commands.h"
#include "keys/bits/key_bits.h"
#include "keys/data/add_record.h"
#include "keys/data/address_book_file.h"
#include "keys/data/key_pair.h"
#include "keys/data/record_rules.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

class NameBytesTest : public ProgramTest {
 protected:
  std::string BookPath() const { return Host(kAddressBookPath); }
  std::string Book() const { return Exists(BookPath()) ? ReadFile(BookPath()) : std::string(); }
  static AddressBookSlots LoadedBook() {
    AddressBookSlots slots;
    LoadAddressBook(slots);
    return slots;
  }
};

// Types `name` into Add a record with `key`; Esc at a refusal box.
void TypeRecord(ScriptedBackend& script, const std::string& name, bool refused) {
  for (const char c : name) script.PushKey(static_cast<std::uint8_t>(c));
  script.PushKey(kKeyEnter);
  if (refused) {
    script.PushKey(kKeyEsc);
  } else {
    script.PushLine(std::string(64, '1'));
  }
}

TEST_F(NameBytesTest, EachByteIsRefusedEverywhereOrRoundTripsThroughAHeader) {
  // Each byte alone between two letters: the refused ones write nothing at
  // any door; the others are gathered into names of 20 characters, each
  // stored and encrypted to and from below.
  std::vector<std::string> admittedNames;
  std::string pending;
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE("byte " + std::to_string(value));
    const std::string name = std::string("A") + static_cast<char>(value) + "B";
    if (!CheckUserName(name)) {
      pending.push_back(static_cast<char>(value));
      if (pending.size() == kUserNameMaxLength - 2) {
        admittedNames.push_back("A" + pending + "B");
        pending.clear();
      }
      continue;
    }
    EXPECT_EQ(AddAddressRecord(name, std::string(64, '0')).outcome, AddOutcome::kBadName);
    // The menus' box: a byte below 32 is a key there (Enter, Esc,
    // Backspace...), never a character of the line.
    if (value >= 32) {
      TypeRecord(script, name, true);
      ASSERT_EQ(Run(AddRecordCommand), std::nullopt) << LastErrorLine();
      EXPECT_EQ(script.PendingKeys(), 0u);
      EXPECT_TRUE(script.FrameShowed("Error in user name!"));
      script.ClearRecords();
    }
    EXPECT_EQ(Book(), "");
  }
  admittedNames.push_back("A" + pending + "B");
  std::size_t admittedBytes = 0;
  for (const std::string& name : admittedNames) admittedBytes += name.size() - 2;
  // Printable ASCII but DEL, and the upper half but 155.
  EXPECT_EQ(admittedBytes, (127u - 32u) + 127u);

  const std::string letter = "a letter of some bytes\r\n";
  WriteFile(workDir + "/letter.txt", letter);
  for (const std::string& name : admittedNames) {
    SCOPED_TRACE(name);
    TypeRecord(script, name, false);
    ASSERT_EQ(Run(AddRecordCommand), std::nullopt) << LastErrorLine();
    EXPECT_EQ(Book(), name + "\r\n" + std::string(64, '1') + "\r\n");
    ASSERT_EQ(DeleteAddressRecord(LoadedBook(), 1), DeleteResult::kDeleted);

    // The user of that name sends a file to the record of that name, her
    // own key's, and reads it back.
    const KeyBits key = MakeNewKeyPair(name);
    ASSERT_EQ(AddAddressRecord(name, KeyDigits(key)).outcome, AddOutcome::kAdded);
    const AddressBookSlots book = LoadedBook();
    const EncryptOutcome sent =
        EncryptFile(Resolve("letter.txt"), {SlotName(book, 1), SlotKey(book, 1)});
    ASSERT_EQ(sent.result, EncryptResult::kDone);
    const std::string encrypted = ReadFile(workDir + "/letter.VSX");
    std::size_t at = 0;
    const HeaderNames names = ReadHeaderNames([&]() -> int {
      return at < encrypted.size() ? static_cast<std::uint8_t>(encrypted[at++]) : -1;
    });
    EXPECT_EQ(names.to, name);
    EXPECT_EQ(names.from, name);
    ASSERT_EQ(unlink((workDir + "/letter.txt").c_str()), 0);
    EXPECT_EQ(DecryptFile(Resolve("letter.VSX"), AfterDecryption::kEraseEncrypted).result,
              DecryptResult::kDone);
    EXPECT_EQ(ReadFile(workDir + "/letter.txt"), letter);
    ASSERT_EQ(DeleteAddressRecord(book, 1), DeleteResult::kDeleted);
    script.ClearRecords();
  }
}

}  // namespace
}  // namespace vsx
