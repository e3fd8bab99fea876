#include "cli/files/stream_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "cli/files/crypt_refusals.h"
#include "cli/files/file_progress.h"
#include "cli/files/file_runner.h"
#include "cli/output/exit_codes.h"
#include "cli/output/output.h"
#include "cli/output/quoting.h"
#include "cli/output/standard_streams.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/core/stream_core.h"
#include "dos/dos_path.h"
#include "dos/file_operations.h"
#include "dos/input_file.h"
#include "dos/output_file.h"
#include "dos/resolved_path.h"
#include "dos/run_time_error.h"
#include "keys/data/personal_data_file.h"

namespace vsx {
namespace {

// Where the work goes, as checked before anything is read.
struct OutputPlan {
  bool toStandardOutput = false;
  ResolvedPath path;  // -o FILE
  std::string shown;  // -o FILE as given
  NameRule rule = NameRule::kNew;
};

// What the work reads, where it is a file: -o must not name it, or the
// output would replace its own input.
struct InputIdentity {
  std::optional<FileIdentity> identity;
  const char* what;  // "the file being encrypted", for the message
};

// The file behind standard input, where it is one (`< a.bin`).
std::optional<FileIdentity> StandardInputFile() {
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// -o FILE is refused as decrypt refuses an output's name: taken (unless
// --force and it is a file), or too long for its folder; and always where
// it names the input.
std::optional<FileOutcome> PlanOutput(const std::string& shown, const Invocation& invocation,
                                      const InputIdentity& input, OutputPlan& plan) {
  if (*invocation.output == "-") {
    plan.toStandardOutput = true;
    return std::nullopt;
  }
  plan.shown = *invocation.output;
  plan.path = ResolveHost(plan.shown);
  switch (CheckOutputName(plan.path)) {
    case OutputName::kFree:
      break;
    case OutputName::kUnfit:
      return DecryptRefusal(shown, DecryptResult::kNameUnfit, QuotedName(plan.shown),
                            invocation.force);
    case OutputName::kTaken:
      if (input.identity && IdentityOf(plan.path) == input.identity) {
        return Refused(shown, kExitNameInUse, std::string("-o names ") + input.what);
      }
      if (!invocation.force || !FileExists(plan.path)) {
        return DecryptRefusal(shown, DecryptResult::kNameInUse, QuotedName(plan.shown),
                              invocation.force, FileExists(plan.path));
      }
      plan.rule = NameRule::kReplace;
      break;
  }
  return std::nullopt;
}

// The planned output, open: standard output, or a new file that takes its
// name (in place of the old one with --force) only once it is whole.
class OpenOutput {
 public:
  // A file made from another (not from standard input) is no more open
  // than that one.
  OpenOutput(const OutputPlan& plan, mode_t mode, const std::optional<FileAccess>& source)
      : plan_(plan) {
    if (plan.toStandardOutput) return;
    file_.emplace(OutputFile::Create(plan.path, mode));
    if (source) file_->NoWiderThan(*source);
  }
  WriteAll Writer() {
    if (!file_) return WriteStandardOutput;
    return [this](std::span<const std::uint8_t> bytes) { file_->Write(bytes); };
  }
  void Finish() {
    if (!file_) return;
    if (plan_.rule == NameRule::kReplace) CheckReplaceable(plan_.path);
    file_->Commit(plan_.rule);
  }

 private:
  const OutputPlan& plan_;
  std::optional<OutputFile> file_;
};

ReadSome ReaderOf(std::optional<InputFile>& file) {
  if (!file) return ReadStandardInput;
  return [&file](std::span<std::uint8_t> out) { return file->Read(out); };
}

// The one input's line, or its messages, with the progress line when
// that cannot mix with the output on a terminal.
int RunStreamWork(const Invocation& invocation, const FileWork& work) {
  const FileArgument input = invocation.fromInput
                                 ? FileArgument{kStandardInputName, {}}
                                 : ResolveFileArguments({invocation.files.front()}).front();
  const bool showProgress = *invocation.output != "-" || isatty(STDOUT_FILENO) != 1;
  if (invocation.fromInput) WidenPipe(STDIN_FILENO);
  if (*invocation.output == "-") WidenPipe(STDOUT_FILENO);
  if (showProgress) {
    std::int64_t total = -1;
    struct stat st;
    const std::optional<HostPath>& host = input.path.host;
    if (invocation.fromInput ? fstat(STDIN_FILENO, &st) == 0
                             : host && stat(host->c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode)) total = st.st_size;
    }
    StartProgress(total, !invocation.quiet);
  }
  // A body cut short by its standard output is the output's failure (19),
  // told once by `FinishOutput`; a file read is left as it is.
  const FileWork toOutput = [&work](const FileArgument& file) -> FileOutcome {
    try {
      return work(file);
    } catch (const StandardOutputFailed& failed) {
      NoteOutputFailed(failed.error);
      return {kExitOutputFailed, {}};
    }
  };
  const int code = RunForEachFile({input}, 1, toOutput, PrintResult);
  if (showProgress) EndProgress();
  return code;
}

std::string ResultLine(const std::string& shown, const OutputPlan& plan) {
  return plan.toStandardOutput ? std::string() : ShownFile(shown) + " -> " + QuotedName(plan.shown);
}

}  // namespace

int EncryptThroughStream(const Invocation& invocation, const EncryptRecipient& recipient,
                         const ResolvedPath& personalData) {
  const FileWork work = [&](const FileArgument& input) -> FileOutcome {
    const std::string& shown = input.shown;
    const ResolvedPath& path = input.path;
    std::string extension;
    if (invocation.fromInput) {
      if (invocation.storedName)
        extension = SplitPath(ResolveHost(*invocation.storedName).dos.Held()).extension;
      if (!IsPlainExtension(extension)) {
        return Refused(
            shown, kExitBadCommandLine,
            "--name: " + QuotedName(*invocation.storedName) + " has no extension a file can take");
      }
    } else if (const EncryptResult refusal = CheckSourceName(path.dos.Held());
               refusal != EncryptResult::kDone) {
      return EncryptRefusal(shown, refusal, {});
    } else {
      extension = SplitPath(path.dos.Held()).extension;
    }
    const SenderData sender = ReadSenderData(personalData);
    if (const EncryptResult refusal = CheckHeaderFields(recipient, sender, extension);
        refusal != EncryptResult::kDone) {
      return EncryptRefusal(shown, refusal, {});
    }
    const InputIdentity read =
        invocation.fromInput ? InputIdentity{StandardInputFile(), "the file behind standard input"}
                             : InputIdentity{IdentityOf(path), "the file being encrypted"};
    OutputPlan plan;
    if (std::optional<FileOutcome> refusal = PlanOutput(shown, invocation, read, plan)) {
      return std::move(*refusal);
    }
    if (plan.toStandardOutput && isatty(STDOUT_FILENO) == 1) {
      return Refused(shown, kExitBadCommandLine,
                     "a .VSX is not written to a terminal; give -o FILE, or send standard "
                     "output to a file or a pipe");
    }
    std::optional<InputFile> file;
    if (!invocation.fromInput) {
      file.emplace(InputFile::Open(path));
      if (!plan.toStandardOutput && IdentityOf(plan.path) == file->Identity()) {
        return Refused(shown, kExitNameInUse, "-o names the file being encrypted");
      }
    }
    const std::int64_t length = file ? file->Length() : 0;
    OpenOutput out(plan, file ? file->PermissionBits() : kDecryptedFileMode,
                   file ? std::optional<FileAccess>(file->Access()) : std::nullopt);
    StreamReader reader(ReaderOf(file));
    FileProgress progress;
    const std::int64_t done = EncryptStream(reader, HeaderFor(recipient, sender, extension),
                                            out.Writer(), progress.hooks);
    // A file that another program changed meanwhile gives neither its old
    // nor its new bytes.
    if (file && (done != length || file->Length() != length)) FailWithCode(kDosReadFault, path.dos);
    out.Finish();
    return {kExitOk, ResultLine(shown, plan)};
  };
  return RunStreamWork(invocation, work);
}

int DecryptThroughStream(const Invocation& invocation) {
  const FileWork work = [&](const FileArgument& input) -> FileOutcome {
    const std::string& shown = input.shown;
    const ResolvedPath& path = input.path;
    const bool force = invocation.force;
    const std::optional<KeyBits> own = OwnPublicKey();
    if (!own) return DecryptRefusal(shown, DecryptResult::kNoPrivateKey, {}, force);
    const InputIdentity read =
        invocation.fromInput ? InputIdentity{StandardInputFile(), "the file behind standard input"}
                             : InputIdentity{IdentityOf(path), "the .VSX being decrypted"};
    OutputPlan plan;
    if (std::optional<FileOutcome> refusal = PlanOutput(shown, invocation, read, plan)) {
      return std::move(*refusal);
    }
    std::optional<EncryptedSource> source;
    std::optional<InputFile> standardInput;  // stays empty: the reader reads standard input
    std::optional<StreamReader> reader;
    std::optional<EncryptedHeader> header;
    HeaderRefusal notEncrypted;
    std::int64_t bodyLength = -1;
    if (invocation.fromInput) {
      reader.emplace(ReaderOf(standardInput));
      Refusable<EncryptedHeader, HeaderRefusal> streamHeader = ReadStreamHeader(*reader);
      if (streamHeader) {
        header = std::move(*streamHeader);
      } else {
        notEncrypted = streamHeader.Why();
      }
    } else if (Refusable<EncryptedSource, HeaderRefusal> opened = OpenEncryptedFile(path);
               !opened) {
      notEncrypted = opened.Why();
    } else {
      source = std::move(*opened);
      header = source->header;
      bodyLength = source->fileSize - source->bodyStart;
      if (!plan.toStandardOutput && IdentityOf(plan.path) == source->file.Identity()) {
        return Refused(shown, kExitNameInUse, "-o names the .VSX being decrypted");
      }
      reader.emplace([&source](std::span<std::uint8_t> out) { return source->file.Read(out); });
    }
    if (!header) return Refused(shown, kExitNotEncrypted, NotEncryptedText(notEncrypted));
    if (header->recipientKey != *own) {
      return DecryptRefusal(shown, DecryptResult::kKeysMismatch, {}, force);
    }
    OpenOutput out(plan, kDecryptedFileMode,
                   source ? std::optional<FileAccess>(source->file.Access()) : std::nullopt);
    FileProgress progress;
    const std::optional<std::int64_t> done =
        DecryptStream(*reader, *header, out.Writer(), bodyLength, progress.hooks);
    // Nothing was written, and a .VSX file stays as it is.
    if (!done) return Refused(shown, kExitDamagedFile, DamagedText(source.has_value()));
    if (source && (*done != bodyLength || source->file.Length() != source->fileSize)) {
      FailWithCode(kDosReadFault, source->name.dos);
    }
    out.Finish();
    // As decrypt beside the .VSX: erased once the restored file is named,
    // and only the file that was decrypted. What went to standard output
    // may be lost yet, so the .VSX stays.
    if (source && !plan.toStandardOutput && !invocation.keep &&
        IdentityOf(source->name) == source->file.Identity()) {
      EraseFile(source->name, source->file);
    }
    return {kExitOk, ResultLine(shown, plan)};
  };
  return RunStreamWork(invocation, work);
}

}  // namespace vsx
