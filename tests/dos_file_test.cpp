#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/drive_lock.h"
#include "dos/file_operations.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "dos/run_time_error.h"
#include "keys/data/text_lines.h"
#include "tests/support/temp_folder.h"

namespace vsx {
namespace {

// A fresh drive C: (with vsx10) in a temporary folder.
class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRoot_ = DriveRoot();
    savedMask_ = umask(022);
    root = testing::NewTempFolder("vsx-file");
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(mkdir((root + "/vsx10").c_str(), 0700), 0);
    SetDriveRoot(root);
  }
  void TearDown() override {
    UseUnnamedFiles(true);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    SetDriveRoot(savedRoot_);
    umask(savedMask_);
  }

  std::string Host(const std::string& name) const { return root + "/" + name; }
  static std::string Read(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void Write(const std::string& hostPath, std::string_view bytes) {
    std::ofstream(hostPath, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static int ModeOf(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  // The run-time error that `action` ends in.
  static std::optional<RunTimeError> ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const RunTimeError& error) {
      return error;
    }
    return std::nullopt;
  }

  std::string root;

 private:
  std::string savedRoot_;
  mode_t savedMask_ = 022;
};

// --- run-time errors ------------------------------------------------------

TEST_F(DosFileTest, FailuresAreRunTimeErrorsWithTheDosNumber) {
  Write(Host("plain.txt"), "old");
  // Opening a pipe with no one at the other end would wait for ever.
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::function<void()> action;
    int code;
    std::string line;
  };
  const Case cases[] = {
      {"open a missing file", [] { InputFile::Open(Resolve("c:\\vsx10\\missing.dat")); }, 2,
       "Runtime error 2: file not found: c:\\vsx10\\missing.dat"},
      {"open in a missing folder", [] { InputFile::Open(Resolve("c:\\nofolder\\x.dat")); }, 3,
       "Runtime error 3: path not found: c:\\nofolder\\x.dat"},
      {"open on another drive", [] { InputFile::Open(Resolve("d:\\x.dat")); }, 3,
       "Runtime error 3: path not found: d:\\x.dat"},
      {"open a folder", [] { InputFile::Open(Resolve("c:\\vsx10")); }, 5,
       "Runtime error 5: access denied: c:\\vsx10"},
      {"a file where a folder should be", [] { InputFile::Open(Resolve("c:\\plain.txt\\x")); }, 3,
       "Runtime error 3: path not found: c:\\plain.txt\\x"},
      {"path shown in UTF-8", [] { InputFile::Open(Resolve("c:\\caf\x82.dat")); }, 2,
       "Runtime error 2: file not found: c:\\caf\xC3\xA9.dat"},
      {"create in a missing folder", [] { OutputFile::Create(Resolve("c:\\nofolder\\x.dat")); }, 3,
       "Runtime error 3: path not found: c:\\nofolder\\x.dat"},
      {"create a name ending in a separator", [] { OutputFile::Create(Resolve("c:\\vsx10\\")); }, 5,
       "Runtime error 5: access denied: c:\\vsx10\\"},
      {"replace a folder",
       [] { OutputFile::Create(Resolve("c:\\vsx10")).Commit(NameRule::kReplace); }, 5,
       "Runtime error 5: access denied: c:\\vsx10"},
      {"new name already taken",
       [] { OutputFile::Create(Resolve("c:\\plain.txt")).Commit(NameRule::kNew); }, 5,
       "Runtime error 5: access denied: c:\\plain.txt"},
      {"append to a folder", [] { RewriteAppending(Resolve("c:\\vsx10"), "x", "\r\n"); }, 5,
       "Runtime error 5: access denied: c:\\vsx10"},
      {"append in a missing folder",
       [] { RewriteAppending(Resolve("c:\\nofolder\\r.dat"), "x", "\r\n"); }, 3,
       "Runtime error 3: path not found: c:\\nofolder\\r.dat"},
      {"open a pipe", [] { InputFile::Open(Resolve("c:\\pipe")); }, 5,
       "Runtime error 5: access denied: c:\\pipe"},
      {"append to a pipe", [] { RewriteAppending(Resolve("c:\\pipe"), "x", "\r\n"); }, 5,
       "Runtime error 5: access denied: c:\\pipe"},
      {"append to a device", [] { RewriteAppending(Resolve("/dev/full"), "x", "\r\n"); }, 5,
       "Runtime error 5: access denied: /dev/full"},
      {"erase a missing file", [] { EraseFile(Resolve("c:\\missing.dat")); }, 2,
       "Runtime error 2: file not found: c:\\missing.dat"},
      {"erase in a missing folder", [] { EraseFile(Resolve("c:\\nofolder\\x")); }, 3,
       "Runtime error 3: path not found: c:\\nofolder\\x"},
      {"erase a folder", [] { EraseFile(Resolve("c:\\vsx10")); }, 5,
       "Runtime error 5: access denied: c:\\vsx10"},
  };
  for (const Case& c : cases) {
    const std::optional<RunTimeError> error = ErrorOf(c.action);
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->code, c.code) << c.what;
    EXPECT_EQ(error->line, c.line) << c.what;
  }
  EXPECT_EQ(Read(Host("plain.txt")), "old");
  EXPECT_EQ(Names(root), (std::vector<std::string>{"pipe", "plain.txt", "vsx10"}));
  EXPECT_TRUE(Names(root + "/vsx10").empty());
}

TEST(DosErrorNumber, MapsHostErrors) {
  struct Case {
    int hostErrno;
    FileAction action;
    int code;
  };
  const Case cases[] = {
      {EMFILE, FileAction::kRead, 4},    {ENFILE, FileAction::kWrite, 4},
      {EACCES, FileAction::kRead, 5},    {EROFS, FileAction::kWrite, 5},
      {EEXIST, FileAction::kWrite, 5},   {EISDIR, FileAction::kRead, 5},
      {ENOSPC, FileAction::kWrite, 101}, {EDQUOT, FileAction::kWrite, 101},
      {EFBIG, FileAction::kWrite, 101},  {EIO, FileAction::kRead, 100},
      {EIO, FileAction::kWrite, 101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorNumber(c.hostErrno, c.action), c.code) << "errno " << c.hostErrno;
  }
}

TEST_F(DosFileTest, ReadFaultIsError100) {
  // Reading this process's memory from address 0 fails with EIO.
  std::optional<InputFile> memory = InputFile::TryOpen(Resolve("/proc/self/mem"));
  if (!memory) GTEST_SKIP() << "no /proc/self/mem";
  const std::optional<RunTimeError> error = ErrorOf([&] { memory->ReadByte(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 100);
  EXPECT_EQ(error->line, "Runtime error 100: disk read error: /proc/self/mem");
}

// A failure that escapes every handler still has its line for the
// program's end to print.
TEST(RunTimeErrorTest, WhatTellsTheLine) {
  const auto told = [](const std::function<void()>& fail) -> std::string {
    try {
      fail();
    } catch (const std::exception& escaped) {
      return escaped.what();
    }
    return "(nothing thrown)";
  };
  EXPECT_EQ(told([] { FailWithCode(kDosAccessDenied, "c:\\vsx.dat"); }),
            "Runtime error 5: access denied: c:\\vsx.dat");
  EXPECT_EQ(told([] { throw LockRefused("c:\\vsx10\\records.dat", "no locks"); }),
            "Runtime error 5: access denied: c:\\vsx10\\records.dat");
}

TEST_F(DosFileTest, TooManyOpenFilesIsError4) {
  // The file is made first: nothing else may need a descriptor once they
  // are all taken.
  Write(Host("plain.txt"), "x");
  // The same failure is met once with descriptors to spare: the sanitized
  // build checks the dynamic type of the error it throws, and the first
  // check of a type probes memory through a pipe, which needs two.
  ASSERT_TRUE(ErrorOf([] { InputFile::Open(Resolve("c:\\missing.txt")); }));
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> held;
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
  const std::optional<RunTimeError> error =
      ErrorOf([] { InputFile::Open(Resolve("c:\\plain.txt")); });
  for (const int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 4);
}

// A file-size limit is a write error, and the half-written file goes.
TEST_F(DosFileTest, FileTooLargeIsWriteErrorAndLeavesNothing) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit low = saved;
  low.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  const std::optional<RunTimeError> error = ErrorOf([] {
    OutputFile out = OutputFile::Create(Resolve("c:\\vsx10\\big.dat"));
    out.Write(std::string(5000, 'x'));
    out.Commit(NameRule::kNew);
  });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 101);
  EXPECT_TRUE(Names(root + "/vsx10").empty());
}

// --- InputFile ------------------------------------------------------------

// The key and address book readers take their lines from an `InputFile`.
TEST_F(DosFileTest, ReadsLinesThroughALineSource) {
  struct Case {
    const char* what;
    std::string content;
    std::size_t maxLength;
    std::vector<std::string> lines;
  };
  const std::string longLine(300, 'x');
  // A CR LF split by the end of the first buffer is still one line end.
  const std::string edge = std::string(65535, 'y') + "\r\nz";
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", 255, {"a", "b"}},
      {"LF, no end on the last line", "a\nb", 255, {"a", "b"}},
      {"lone CR and empty lines", "a\rb\r\n\r\nc", 255, {"a", "b", "", "c"}},
      {"empty file", "", 255, {}},
      {"one empty line", "\n", 255, {""}},
      {"long line cut, rest skipped", longLine + "\nnext", 255, {longLine.substr(0, 255), "next"}},
      {"CR LF across the buffer end", edge, 70000, {std::string(65535, 'y'), "z"}},
  };
  for (const Case& c : cases) {
    Write(Host("lines.txt"), c.content);
    InputFile in = InputFile::Open(Resolve("c:\\lines.txt"));
    LineSource source([&in] { return in.ReadByte(); });
    std::vector<std::string> got;
    while (!source.AtEnd()) got.push_back(source.ReadLine(c.maxLength));
    EXPECT_EQ(got, c.lines) << c.what;
    EXPECT_EQ(in.ReadByte(), -1) << c.what;
  }
}

TEST_F(DosFileTest, ReadsBytesAcrossBuffers) {
  std::string content(200000, '\0');
  for (std::size_t k = 0; k < content.size(); ++k) content[k] = static_cast<char>(k * 7 + k / 251);
  Write(Host("bytes.bin"), content);

  InputFile in = InputFile::Open(Resolve("c:\\bytes.bin"));
  EXPECT_EQ(in.Length(), 200000);
  EXPECT_EQ(in.Identity(), IdentityOf(Resolve("c:\\bytes.bin")));
  std::string got;
  got.push_back(static_cast<char>(in.ReadByte()));
  std::vector<std::uint8_t> chunk(1000);
  got.append(reinterpret_cast<char*>(chunk.data()), in.Read(chunk));
  std::vector<std::uint8_t> big(150000);  // larger than the buffer
  got.append(reinterpret_cast<char*>(big.data()), in.Read(big));
  std::vector<std::uint8_t> rest(100000);
  const std::size_t tail = in.Read(rest);  // fewer only at the end
  EXPECT_EQ(tail, 200000u - 151001u);
  got.append(reinterpret_cast<char*>(rest.data()), tail);
  EXPECT_TRUE(got == content);
  EXPECT_EQ(in.ReadByte(), -1);

  in.Rewind();
  EXPECT_EQ(in.ReadByte(), static_cast<std::uint8_t>(content[0]));
}

TEST_F(DosFileTest, TryOpenReturnsNothingWhereOpenFails) {
  EXPECT_FALSE(InputFile::TryOpen(Resolve("c:\\missing.txt")));
  EXPECT_FALSE(InputFile::TryOpen(Resolve("c:\\vsx10")));
  EXPECT_FALSE(InputFile::TryOpen(Resolve("d:\\x")));
  EXPECT_FALSE(InputFile::TryOpen(Resolve("")));
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(InputFile::TryOpen(Resolve("c:\\pipe")));
}

// Each call lets the pages read since the last one go, wherever the reads
// end, so that only the last few megabytes read stay cached, and nothing
// once the whole file was read.
TEST_F(DosFileTest, ForgetReadBytesLetsReadPagesGo) {
  constexpr std::size_t kSize = (12 << 20) + 123;
  constexpr std::size_t kStaying = 4 << 20;
  Write(Host("big.bin"), std::string(kSize, 'v'));
  const int fd = open(Host("big.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fsync(fd), 0);  // dirty pages would stay
  void* map = mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(map, MAP_FAILED);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Cached pages among those that lie wholly before `end`.
  const auto cachedPages = [&](std::size_t end) {
    std::vector<unsigned char> pages(end / page);
    if (pages.empty() || mincore(map, pages.size() * page, pages.data()) != 0) return 0L;
    return std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; });
  };

  InputFile in = InputFile::Open(Resolve("c:\\big.bin"));
  in.ReadByte();  // part of the file now waits in the buffer
  std::size_t read = 1;
  std::vector<std::uint8_t> chunk(100'003);  // neither pages nor buffers
  for (std::size_t n; (n = in.Read(chunk)) > 0;) {
    read += n;
    if (read == 1 + n && cachedPages(read) == 0) GTEST_SKIP() << "no page cache to see";
    in.ForgetReadBytes();
    if (read > kStaying) {
      EXPECT_EQ(cachedPages(read - kStaying), 0) << "after " << read;
    }
  }
  ASSERT_EQ(read, kSize);
  in.ForgetReadBytes();
  EXPECT_EQ(cachedPages((kSize + page - 1) / page * page), 0);
  munmap(map, kSize);
  close(fd);
}

// --- OutputFile, with and without unnamed files ---------------------------

// How a new file is made and named: unnamed, under a work name, or under a
// work name and named by a claim, as where the file system has neither a
// rename that never replaces nor links.
enum class Road { kUnnamed, kWorkName, kClaim };

class OutputFileTest : public DosFileTest, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    DosFileTest::SetUp();
    UseUnnamedFiles(GetParam() == Road::kUnnamed);
    UseClaimsOnly(GetParam() == Road::kClaim);
  }
  void TearDown() override {
    UseClaimsOnly(false);
    DosFileTest::TearDown();
  }
  // Only work names, which the program never shows, may be in the folder.
  void ExpectOnlyWorkNames(const std::string& folder) const {
    for (const std::string& name : Names(folder)) EXPECT_EQ(name.rfind(".vsx-", 0), 0u) << name;
  }
};

INSTANTIATE_TEST_SUITE_P(Naming, OutputFileTest,
                         ::testing::Values(Road::kUnnamed, Road::kWorkName, Road::kClaim),
                         [](const auto& param) {
                           return param.param == Road::kUnnamed    ? "Unnamed"
                                  : param.param == Road::kWorkName ? "WorkName"
                                                                   : "Claim";
                         });

// A claim that a stopped run left under a name (empty, no permission bits,
// the user's own, one name, as old as a work file that is swept) counts as
// free: it is named over, by every road. Anything else there is a file of
// the user's, kept, and the new name refused.
TEST_P(OutputFileTest, NamesOverOnlyAClaimAStoppedRunLeft) {
  struct Case {
    const char* what;
    mode_t mode;
    const char* bytes;
    int ageSeconds;
    bool secondLink;
    bool free;
  };
  const Case cases[] = {
      {"a claim left", 0, "", 3600, false, true},
      {"a claim of a run that may go on", 0, "", 60, false, false},
      {"an empty file of the user's", 0600, "", 3600, false, false},
      {"a file with no bits that holds bytes", 0, "x", 3600, false, false},
      {"a claim with a second name", 0, "", 3600, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string host = Host("vsx10/out.dat");
    Write(host, c.bytes);
    ASSERT_EQ(chmod(host.c_str(), c.mode), 0);
    const timespec aged[2] = {{time(nullptr) - c.ageSeconds, 0}, {time(nullptr) - c.ageSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), aged, 0), 0);
    if (c.secondLink) {
      ASSERT_EQ(link(host.c_str(), Host("other.dat").c_str()), 0);
    }
    EXPECT_EQ(NameTaken(Resolve("c:\\vsx10\\out.dat")), !c.free);
    const std::optional<RunTimeError> error = ErrorOf([] {
      OutputFile out = OutputFile::Create(Resolve("c:\\vsx10\\out.dat"));
      out.Write("new");
      out.Commit(NameRule::kNew);
    });
    EXPECT_EQ(error.has_value(), !c.free);
    // A file with no permission bits is read by root alone: the test reads
    // it as its owner, whoever runs the tests.
    ASSERT_EQ(chmod(host.c_str(), 0600), 0);
    EXPECT_EQ(Read(host), c.free ? "new" : c.bytes);
    EXPECT_EQ(Names(root + "/vsx10"), std::vector<std::string>{"out.dat"});
    std::filesystem::remove(host);
    std::filesystem::remove(Host("other.dat"));
  }
}

TEST_P(OutputFileTest, NothingVisibleBeforeCommit) {
  std::string content;
  for (int k = 0; k < 3'700'000; ++k) content.push_back(static_cast<char>('a' + k % 23));
  {
    OutputFile out = OutputFile::Create(Resolve("c:\\vsx10\\out.dat"));
    // Bytes, small pieces, a piece larger than the buffer and one that
    // overflows a part-full buffer, in one file.
    const std::string_view all = content;
    for (std::size_t k = 0; k < 1000; ++k) out.WriteByte(static_cast<std::uint8_t>(content[k]));
    out.Write(all.substr(1000, 99000));
    out.Write(all.substr(100000, 2'500'000));
    out.Write(all.substr(2'600'000, 400'000));
    out.Write(all.substr(3'000'000));
    ExpectOnlyWorkNames(root + "/vsx10");
    out.Stage();
    EXPECT_FALSE(FileExists(Resolve("c:\\vsx10\\out.dat")));
    ExpectOnlyWorkNames(root + "/vsx10");
    out.Commit(NameRule::kNew);
    EXPECT_EQ(out.Identity(), IdentityOf(Resolve("c:\\vsx10\\out.dat")));
  }
  const std::string written = Read(Host("vsx10/out.dat"));
  EXPECT_EQ(written.size(), content.size());
  EXPECT_TRUE(written == content);  // not printed: megabytes
  EXPECT_EQ(Names(root + "/vsx10"), std::vector<std::string>{"out.dat"});
}

TEST_P(OutputFileTest, NewRefusesTakenNameAndKeepsOldFile) {
  Write(Host("vsx10/records.dat"), "old");
  const std::optional<RunTimeError> error = ErrorOf([] {
    OutputFile out = OutputFile::Create(Resolve("c:\\vsx10\\records.dat"));
    out.Write("new");
    out.Commit(NameRule::kNew);
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 5);
  EXPECT_EQ(Read(Host("vsx10/records.dat")), "old");
  EXPECT_EQ(Names(root + "/vsx10"), std::vector<std::string>{"records.dat"});
}

TEST_P(OutputFileTest, ReplaceTakesTheNameEvenOfAReadOnlyFile) {
  Write(Host("vsx.dat"), "old key");
  chmod(Host("vsx.dat").c_str(), 0400);
  {
    OutputFile out = OutputFile::Create(Resolve("c:\\vsx.dat"), 0400);
    out.Write("new key");
    out.Commit(NameRule::kReplace);
  }
  EXPECT_EQ(Read(Host("vsx.dat")), "new key");
  EXPECT_EQ(ModeOf(Host("vsx.dat")), 0400);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"vsx.dat", "vsx10"}));
}

// A file not yet named can take another name in its own folder, never one
// in another folder.
TEST_P(OutputFileTest, RetargetsOnlyWithinItsFolder) {
  OutputFile out = OutputFile::Create(Resolve("c:\\vsx10\\first.dat"));
  out.Write("body");
  EXPECT_FALSE(out.Retarget(Resolve("c:\\elsewhere.dat")));
  EXPECT_TRUE(out.Retarget(Resolve("c:\\vsx10\\second.dat")));
  out.Commit(NameRule::kNew);
  EXPECT_EQ(Names(root + "/vsx10"), std::vector<std::string>{"second.dat"});
  EXPECT_EQ(Read(root + "/vsx10/second.dat"), "body");
  EXPECT_EQ(Names(root), (std::vector<std::string>{"vsx10"}));
}

TEST_P(OutputFileTest, UncommittedFileLeavesNothing) {
  {
    OutputFile out = OutputFile::Create(Resolve("c:\\vsx10\\a.dat"));
    out.Write("never named");
  }
  {
    OutputFile out = OutputFile::Create(Resolve("c:\\vsx10\\b.dat"));
    out.Write("staged only");
    out.Stage();
  }
  {
    // A moved-from file must not remove what the new owner publishes.
    OutputFile first = OutputFile::Create(Resolve("c:\\vsx10\\c.dat"));
    first.Write("moved");
    OutputFile second = std::move(first);
    second.Commit(NameRule::kNew);
  }
  EXPECT_EQ(Names(root + "/vsx10"), std::vector<std::string>{"c.dat"});
  EXPECT_EQ(Read(Host("vsx10/c.dat")), "moved");
}

TEST_P(OutputFileTest, AppliesModeBits) {
  struct Case {
    mode_t mode;
    mode_t mask;
    int expected;
  };
  const Case cases[] = {{0400, 022, 0400}, {0600, 022, 0600}, {0644, 022, 0644}, {0666, 027, 0640}};
  int n = 0;
  for (const Case& c : cases) {
    umask(c.mask);
    const std::string name = std::string("m").append(std::to_string(n++)).append(".dat");
    OutputFile out = OutputFile::Create(Resolve("c:\\" + name), c.mode);
    out.Commit(NameRule::kNew);
    EXPECT_EQ(ModeOf(Host(name)), c.expected) << std::oct << c.mode;
  }
}

TEST_P(OutputFileTest, StagesTwoFilesThenNamesBoth) {
  Write(Host("vsx10/pdata.dat"), "old personal data");
  OutputFile personal = OutputFile::Create(Resolve("c:\\vsx10\\pdata.dat"));
  OutputFile key = OutputFile::Create(Resolve("c:\\vsx.dat"), 0400);
  personal.Write("new personal data");
  key.Write("new key");
  personal.Stage();
  key.Stage();
  EXPECT_EQ(Read(Host("vsx10/pdata.dat")), "old personal data");
  EXPECT_FALSE(FileExists(Resolve("c:\\vsx.dat")));
  personal.Commit(NameRule::kReplace);
  key.Commit(NameRule::kNew);
  EXPECT_EQ(Read(Host("vsx10/pdata.dat")), "new personal data");
  EXPECT_EQ(Read(Host("vsx.dat")), "new key");
  EXPECT_EQ(Names(root + "/vsx10"), std::vector<std::string>{"pdata.dat"});
  EXPECT_EQ(Names(root), (std::vector<std::string>{"vsx.dat", "vsx10"}));
}

// --- one name, found once ------------------------------------------------

// A name is found once and every step on it acts on what was found, though
// the same DOS path would now find another file: here a folder "data"
// appears beside the "DATA" that "c:\data" found by its case.
TEST_F(DosFileTest, EachStepActsOnTheFileThatWasFound) {
  struct Case {
    const char* what;
    const char* old;  // the found file's bytes, or nullptr for none
    std::function<void(const ResolvedPath&)> step;
    const char* found;  // its bytes after the step
  };
  const Case cases[] = {
      {"append to a missing file", nullptr,
       [](const ResolvedPath& path) { RewriteAppending(path, "new", "\r\n"); }, "new"},
      {"append", "old\n", [](const ResolvedPath& path) { RewriteAppending(path, "new", "\r\n"); },
       "old\nnew"},
      {"replace", "old",
       [](const ResolvedPath& path) {
         OutputFile out = OutputFile::CreateReplacement(path, 0600);
         out.Write("new");
         out.Commit(NameRule::kReplace);
       },
       "new"},
      {"retarget", nullptr,
       [this](const ResolvedPath& path) {
         OutputFile out = OutputFile::Create(ResolveHost(Host("DATA/other.dat")));
         out.Write("new");
         ASSERT_TRUE(out.Retarget(path));
         out.Commit(NameRule::kNew);
       },
       "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Host("DATA"));
    std::filesystem::remove_all(Host("data"));
    ASSERT_EQ(mkdir(Host("DATA").c_str(), 0700), 0);
    if (c.old) Write(Host("DATA/f.dat"), c.old);
    const ResolvedPath found = Resolve("c:\\data\\f.dat");
    ASSERT_EQ(found.host, Host("DATA/f.dat"));
    ASSERT_EQ(mkdir(Host("data").c_str(), 0700), 0);
    ASSERT_EQ(Resolve("c:\\data\\f.dat").host, Host("data/f.dat"));
    c.step(found);
    EXPECT_EQ(Read(Host("DATA/f.dat")), c.found);
    EXPECT_EQ(Names(Host("data")), std::vector<std::string>{});
  }
}

// A link is followed once for a rewrite: the file it led to then is the
// one replaced, though the link leads elsewhere by the time of the rename,
// and the link stays. A link that leads nowhere is its own name.
TEST_F(DosFileTest, ALinkFollowedOnceLeadsTheRewriteToOneFile) {
  Write(Host("a.dat"), "old a");
  Write(Host("b.dat"), "old b");
  ASSERT_EQ(symlink("a.dat", Host("book.dat").c_str()), 0);
  const ResolvedPath where = FollowLinks(Resolve("c:\\book.dat"));
  EXPECT_EQ(where.dos, "c:\\book.dat");
  ASSERT_EQ(unlink(Host("book.dat").c_str()), 0);
  ASSERT_EQ(symlink("b.dat", Host("book.dat").c_str()), 0);
  CheckReplaceable(where);
  OutputFile out = OutputFile::CreateReplacement(where, 0600);
  out.Write("new");
  out.Commit(NameRule::kReplace);
  EXPECT_EQ(Read(Host("a.dat")), "new");
  EXPECT_EQ(Read(Host("b.dat")), "old b");
  EXPECT_EQ(std::filesystem::read_symlink(Host("book.dat")), "b.dat");

  ASSERT_EQ(symlink("nowhere.dat", Host("dangling.dat").c_str()), 0);
  EXPECT_EQ(FollowLinks(Resolve("c:\\dangling.dat")).host, Host("dangling.dat"));
}

// A missing name is told from a missing folder in the folder the failed
// step looked in: "c:\data" found no folder, so opening or appending to
// "c:\data\f.dat" finds no path, though a folder "DATA" that the same
// DOS path would find now appeared meanwhile.
TEST_F(DosFileTest, AMissingFolderIsTheOneTheStepLookedIn) {
  const ResolvedPath found = Resolve("c:\\data\\f.dat");
  ASSERT_EQ(mkdir(Host("DATA").c_str(), 0700), 0);
  const std::function<void()> steps[] = {[&] { InputFile::Open(found); },
                                         [&] { RewriteAppending(found, "x", "\r\n"); }};
  for (const auto& step : steps) {
    const std::optional<RunTimeError> error = ErrorOf(step);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 3) << error->line;
  }
  EXPECT_EQ(Names(Host("DATA")), std::vector<std::string>{});
}

// The check before a replacement is of the file that is then replaced: a
// read-only file found by its case stays protected when a writable file
// takes the name that the same DOS path finds first.
TEST_F(DosFileTest, TheReplaceableCheckIsOfTheFileFound) {
  Write(Host("KEPT.TXT"), "protected");
  chmod(Host("KEPT.TXT").c_str(), 0444);
  const ResolvedPath found = Resolve("c:\\kept.txt");
  Write(Host("kept.txt"), "writable");
  ASSERT_EQ(Resolve("c:\\kept.txt").host, Host("kept.txt"));
  const std::optional<RunTimeError> error = ErrorOf([&] { CheckReplaceable(found); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 5);
  EXPECT_NO_THROW(CheckReplaceable(Resolve("c:\\kept.txt")));
}

// --- RewriteAppending, EraseFile -----------------------------------------

TEST_F(DosFileTest, AppendCreatesThenAppends) {
  RewriteAppending(Resolve("c:\\vsx10\\records.dat"), "alice\r\n", "\r\n");
  EXPECT_EQ(ModeOf(Host("vsx10/records.dat")), 0600);
  RewriteAppending(Resolve("c:\\vsx10\\records.dat"), "bob\r\n", "\r\n");
  RewriteAppending(Resolve("c:\\vsx10\\records.dat"), "", "\r\n");
  EXPECT_EQ(Read(Host("vsx10/records.dat")), "alice\r\nbob\r\n");
  EXPECT_EQ(Names(Host("vsx10")), std::vector<std::string>{"records.dat"});
}

// A claim a stopped run left where the first book was being made holds
// nothing: the book is made new over it, with a new file's mode.
TEST_F(DosFileTest, AppendMakesANewFileOverALeftClaim) {
  const std::string host = Host("vsx10/records.dat");
  Write(host, "");
  ASSERT_EQ(chmod(host.c_str(), 0), 0);
  const timespec aged[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), aged, 0), 0);
  RewriteAppending(Resolve("c:\\vsx10\\records.dat"), "alice\r\n", "\r\n");
  EXPECT_EQ(Read(host), "alice\r\n");
  EXPECT_EQ(ModeOf(host), 0600);
  EXPECT_EQ(Names(Host("vsx10")), std::vector<std::string>{"records.dat"});
}

// The bytes added always start a line: a file whose last line has no line
// end (a hand edit, an earlier version) gets one first, and one that ends
// in either half of CR LF is left as it ends. The file is a new one, its
// mode kept.
TEST_F(DosFileTest, AnAppendStartsALineOfItsOwn) {
  const struct {
    const char* old;
    const char* after;
  } cases[] = {
      {"Old\r\n0101", "Old\r\n0101\r\nNew\r\n"},
      {"Old\r\n0101\r\n", "Old\r\n0101\r\nNew\r\n"},
      {"Old\r\n0101\n", "Old\r\n0101\nNew\r\n"},
      {"Old\r\n0101\r", "Old\r\n0101\rNew\r\n"},
      {"", "New\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old);
    Write(Host("vsx10/records.dat"), c.old);
    chmod(Host("vsx10/records.dat").c_str(), 0640);
    struct stat before {};
    ASSERT_EQ(stat(Host("vsx10/records.dat").c_str(), &before), 0);
    RewriteAppending(Resolve("c:\\vsx10\\records.dat"), "New\r\n", "\r\n");
    EXPECT_EQ(Read(Host("vsx10/records.dat")), c.after);
    struct stat after {};
    ASSERT_EQ(stat(Host("vsx10/records.dat").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
  }
}

TEST_F(DosFileTest, EraseRemovesTheFile) {
  Write(Host("letter.vsx"), "x");
  EraseFile(Resolve("C:/letter.vsx"));
  EXPECT_FALSE(FileExists(Resolve("c:\\letter.vsx")));
  EXPECT_EQ(Names(root), std::vector<std::string>{"vsx10"});
}

}  // namespace
}  // namespace vsx
