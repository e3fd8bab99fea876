// A file encrypted with Encrypt file to... and decrypted with Decrypt file
// from... comes back byte for byte under its old name and extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "crypt/crypt_commands.h"
#include "dos/host_names.h"
#include "state/working_file.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

class RoundTripTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The user's own keys, and the user as the one record of the book.
    KeyBits key;
    for (std::size_t i = 0; i < key.size(); ++i)
      key[i] = static_cast<std::uint8_t>((i * i) % 3 == 1);
    MakeUserWithOwnRecord("Ann", key);
  }
};

TEST_F(RoundTripTest, EveryByteComesBackUnderTheOldName) {
  for (const std::size_t size : {0u, 1u, 3u, 100'000u}) {
    for (const std::string name : {"plain.txt", "plain"}) {
      SCOPED_TRACE(name + ", " + std::to_string(size) + " bytes");
      std::string content;
      for (std::size_t i = 0; i < size; ++i) {
        content.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
      }
      WriteFile(workDir + "/" + name, content);
      OpenWorking(name);

      script.PushKeys({kKeyEnter, 'Y', kKeyEnter});  // the record, confirm, done
      ASSERT_EQ(Run(EncryptFileCommand), std::nullopt) << LastErrorLine();
      ASSERT_EQ(WorkingFile.file.dos, "plain.VSX");
      std::filesystem::remove(workDir + "/" + name);

      script.PushKey('x');
      ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
      EXPECT_EQ(script.PendingKeys(), 1u);
      script.ReadKey(CurrentScreen());
      EXPECT_TRUE(script.FrameShowed("Decryption is completed!"));
      EXPECT_EQ(WorkingFile.file.dos, name);
      EXPECT_EQ(Listing(workDir), std::vector<std::string>{name});
      EXPECT_TRUE(ReadFile(workDir + "/" + name) == content);
      std::filesystem::remove(workDir + "/" + name);
      script.ClearRecords();
    }
  }
}

// A working file given as a host path (vsx128 FILE) may hold names the
// screen cannot spell: both outputs still lie beside it under its names.
TEST_F(RoundTripTest, HostNamesTheScreenCannotSpellNameTheirOutputs) {
  std::filesystem::create_directory(workDir + "/Документы");
  for (const std::string name : {"Документы/письмо.txt", "Документы/a\\b.заметки", "c:x.txt"}) {
    SCOPED_TRACE(name);
    const std::string base = name.substr(0, name.rfind('.'));
    WriteFile(workDir + "/" + name, "Dear Ann");
    MarkWorkingFileOpen(ResolveHost(name));

    script.PushKeys({kKeyEnter, 'Y', kKeyEnter});
    ASSERT_EQ(Run(EncryptFileCommand), std::nullopt) << LastErrorLine();
    EXPECT_EQ(WorkingFile.file.dos.HostSpelling(), base + ".VSX");
    ASSERT_TRUE(Exists(workDir + "/" + base + ".VSX"));
    std::filesystem::remove(workDir + "/" + name);

    script.PushKey('x');
    ASSERT_EQ(Run(DecryptFileCommand), std::nullopt) << LastErrorLine();
    script.ReadKey(CurrentScreen());
    EXPECT_EQ(WorkingFile.file.dos.HostSpelling(), name);
    EXPECT_EQ(ReadFile(workDir + "/" + name), "Dear Ann");
    EXPECT_FALSE(Exists(workDir + "/" + base + ".VSX"));
    std::filesystem::remove(workDir + "/" + name);
  }
}

}  // namespace
}  // namespace vsx
