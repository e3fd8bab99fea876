// The FILEs of --files0-from: names ended by NUL bytes, read from a file or
// standard input as the work asks for them, never held whole (a list from
// find -print0 may name any number of files).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/files/file_runner.h"
#include "dos/run_time_error.h"

namespace vsx {

class NameList : public FileSource {
 public:
  static constexpr std::size_t kListBlock = 64 * 1024;  // read at a time

  // The list in the file `given` names ("-": standard input), opened at
  // once; a file that cannot be opened is a run-time error (thrown).
  explicit NameList(const std::string& given);
  ~NameList() override;
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  // The next name, without its NUL (the last may lack one), and the file
  // it names; a name too long for any path is given as only its start and
  // its length (FileArgument::tooLong). Nothing at the end, or once the
  // list failed.
  std::optional<FileArgument> Next(const std::function<void()>& waiting) override;

  // Why the list ended before its end, if it did: a failed read, or bytes
  // with no NUL for so long that they are no list of names.
  const std::optional<RunTimeError>& Failure() const { return failure_; }

 private:
  bool Fill(const std::function<void()>& waiting, std::size_t& fresh);
  FileArgument Named(std::size_t from, std::size_t to);

  std::string given_;
  int fd_ = -1;
  bool ownFd_ = false;
  bool mayWait_ = false;  // a pipe, a socket or a terminal
  std::vector<char> buffer_ = std::vector<char>(kListBlock);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  // The name being read is too long: its bytes dropped so far (its start
  // kept in `start_`), none once a name fits.
  std::size_t dropped_ = 0;
  std::string start_;
  std::optional<RunTimeError> failure_;
};

}  // namespace vsx
