// vsx128 encrypt and decrypt: the menu commands' cores for each FILE, side
// by side on a few threads, with a result line per file and a progress
// line for long work.

#include "cli/files/file_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "cli/args/texts.h"
#include "cli/book/book_lookup.h"
#include "cli/files/crypt_refusals.h"
#include "cli/files/file_progress.h"
#include "cli/files/file_runner.h"
#include "cli/files/name_list.h"
#include "cli/files/stream_commands.h"
#include "cli/output/exit_codes.h"
#include "cli/output/output.h"
#include "cli/output/quoting.h"
#include "crypt/core/decrypt_core.h"
#include "crypt/core/encrypt_core.h"
#include "crypt/core/output_names.h"
#include "dos/dos_path.h"
#include "dos/file_identity.h"
#include "dos/file_operations.h"
#include "dos/host_names.h"
#include "dos/output_file.h"
#include "dos/run_time_error.h"
#include "keys/data/personal_data_file.h"

namespace vsx {
namespace {

// Bulk work is disk-bound: a few files at once keep the disk busy. Each
// file at work holds its buffers, about 2 MiB to encrypt and 3 MiB to
// decrypt, so these counts keep the program within 16 MiB however many
// files it is given; one thread more for decrypt would come to 15 to 16.5.
constexpr unsigned kEncryptThreads = 4;
constexpr unsigned kDecryptThreads = 3;

std::int64_t TotalSize(const std::vector<FileArgument>& files) {
  std::int64_t total = 0;
  for (const FileArgument& file : files) {
    const std::optional<HostPath>& host = file.path.host;
    struct stat st;
    if (host && stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += st.st_size;
  }
  return total;
}

// The host path of an output, as a result line names it: the command line
// names each file as the host does.
std::string ShownHost(const ResolvedPath& path) {
  return path.host ? path.host->Bytes() : std::string();
}

// The host file that a path names, with its folder's path resolved, so
// that two spellings of one name ("x", "./x", a link to the folder) match.
// Resolving a path walks every part of it, so each folder is resolved once
// while it is remembered. Only the latest few folders are kept, the oldest
// going first: the files of one folder come close together, and a folder
// met again is resolved again, to the same key. A call over any number of
// folders, or of names in folders that do not exist, holds the same small
// memory.
constexpr std::size_t kKeyFolders = 256;

class SameFileKeys {
 public:
  std::string operator()(const ResolvedPath& path) {
    if (!path.host) return std::string(path.dos.Held());
    // Split by hand: a std::filesystem::path of each name cost more than
    // the rest of the key.
    const std::string& host = path.host->Bytes();
    const std::size_t slash = host.rfind('/');
    std::string folder = slash == std::string::npos ? "" : host.substr(0, slash == 0 ? 1 : slash);
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
      if (order_.size() == kKeyFolders) {
        folders_.erase(order_.front());
        order_.pop_front();
      }
      std::string resolved = ResolvedFolder(folder);
      if (resolved.empty() || resolved.back() != '/') resolved += '/';
      order_.push_back(folder);
      found = folders_.emplace(std::move(folder), std::move(resolved)).first;
    }
    std::string key = found->second;
    key.append(host, slash + 1);  // all of it where there is no slash
    return key;
  }

 private:
  static std::string ResolvedFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path given = folder.empty() ? "." : folder;
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? given.string() : resolved.string();
  }

  std::unordered_map<std::string, std::string> folders_;
  std::deque<std::string> order_;  // the keys of folders_, oldest first
};

// Encrypt makes the .VSX of its naming whatever the extension.
FileGroup EncryptedFileGroup(EncryptedNaming naming) {
  return [keys = SameFileKeys(), naming](const ResolvedPath& path) mutable {
    return keys(EncryptNamesFor(path, naming).encrypted);
  };
}

// Decrypt makes a name from the .VSX's and the stored extension; only
// files whose names share their start can make the same name.
FileGroup DecryptedFileGroup() {
  return [keys = SameFileKeys()](const ResolvedPath& path) mutable {
    return keys(RestoredPathStart(path));
  };
}

// The .VSX files this call made, so that a FILE whose .VSX name one of
// them took can be told which file that was. Files that make one name are
// worked on in turn, close together, so the latest few thousand are
// enough, in a fixed ring that costs no memory per file.
class MadeThisCall {
 public:
  void Add(const FileIdentity& made) {
    const std::lock_guard hold(lock_);
    made_[next_++ % made_.size()] = made;
  }
  bool Made(const ResolvedPath& name) const {
    const std::optional<FileIdentity> there = IdentityOf(name);
    if (!there) return false;
    const std::lock_guard hold(lock_);
    const auto end = made_.begin() + static_cast<std::ptrdiff_t>(std::min(next_, made_.size()));
    return std::find(made_.begin(), end, *there) != end;
  }

 private:
  mutable std::mutex lock_;
  std::array<FileIdentity, 4096> made_{};
  std::size_t next_ = 0;
};

// The file that the .VSX at `name` was made from, as its header tells:
// the name it restores to. Nothing when it cannot be read now.
std::optional<std::string> MadeFrom(const ResolvedPath& name) {
  try {
    if (const Refusable<EncryptedSource, HeaderRefusal> made = OpenEncryptedFile(name)) {
      return RestoredNameFor(name.dos.Held(), made->header.sourceExtension);
    }
  } catch (const RunTimeError&) {
  }
  return std::nullopt;
}

// The way out for a file refused because its .VSX's name is taken: the
// name --keep-extension would give it, where that is another one.
std::string KeepExtensionHint(const EncryptNames& names, EncryptedNaming naming) {
  const std::string whole = EncryptedNameFor(names.parts, EncryptedNaming::kWholeName);
  if (naming != EncryptedNaming::kBaseName || whole == names.encrypted.dos) return {};
  return "; --keep-extension names each .VSX for the whole file name, as " +
         QuotedName(HostSpelling(whole));
}

// What follows the refusal of a .VSX name in use: the file of this call
// that made it, and the way out.
std::string NameInUseWayOut(const EncryptNames& names, EncryptedNaming naming,
                            const MadeThisCall& made) {
  std::string text;
  if (made.Made(names.encrypted)) {
    if (const std::optional<std::string> maker = MadeFrom(names.encrypted)) {
      text += ": " + QuotedName(HostSpelling(*maker)) + " made it in this run";
    }
  }
  return text + KeepExtensionHint(names, naming);
}

// The files of the arguments, or those of --files0-from's list as they
// come, each resolved as it comes in: its total is not known, so the
// progress line counts the files. A name "-" in the list is refused, as
// standard input beside other files is on the command line; a list that
// fails part way ends the call with its run-time error, after the work on
// the names read before it. A name too long for any path is refused alone.
//
// A folder given as a FILE (a first try at a folder of files) is refused
// with the command that does its files: `forFolder` of its name.
int RunWithProgress(const Invocation& invocation, unsigned threads, const FileWork& fileWork,
                    const FileGroup& group,
                    const std::function<std::string(const std::string& folder)>& forFolder) {
  KeepUmask();
  const FileWork work = [&](const FileArgument& file) {
    if (IsFolder(file.path)) {
      return Refused(file.shown, kDosAccessDenied,
                     "a folder, not a file; for the files in it: " + forFolder(file.shown));
    }
    return fileWork(file);
  };
  const bool drawn = !invocation.quiet && isatty(STDERR_FILENO) == 1;
  if (!invocation.filesFrom) {
    const std::vector<FileArgument> files = ResolveFileArguments(invocation.files);
    // Only a line drawn shows the total.
    StartProgress(drawn ? TotalSize(files) : -1, drawn);
    const int code = RunForEachFile(files, threads, work, PrintResult, group);
    EndProgress();
    return code;
  }
  NameList list(*invocation.filesFrom);
  const FileWork listed = [&work](const FileArgument& file) {
    if (file.tooLong) {
      return Refused(file.shown, kDosPathNotFound,
                     "only the start of a name of " + std::to_string(*file.tooLong) +
                         " bytes, longer than any path can be (4096 bytes); the list goes on");
    }
    if (file.shown == "-") {
      return Refused(file.shown, kExitBadCommandLine,
                     "standard input is not one of the files of --files0-from");
    }
    return work(file);
  };
  StartProgress(-1, drawn);
  int code = RunForEachFile(list, threads, listed, PrintResult, group);
  EndProgress();
  if (const std::optional<RunTimeError>& failure = list.Failure()) {
    PrintMessage("", ShownErrorLine(*failure));
    if (code == kExitOk) code = failure->code;
  }
  return code;
}

// The record that `--to NAME` (and `--slot N`) names: one slot, or several
// that hold the same key, since those all name the same person.
std::optional<EncryptRecipient> FindRecipient(const Invocation& invocation,
                                              const std::string& ownName) {
  const AddressBookSlots book = LoadBook();
  // Encrypting to yourself needs your own record, as in the menus.
  if (const std::optional<std::string> name = ProgramText(invocation.name);
      name && *name == ownName && SlotsNamed(book, *name).empty()) {
    PrintMessage(invocation.name,
                 "no record of the address book has this user name, which is yours; to encrypt "
                 "to yourself, add your own record with: vsx128 key | vsx128 book add -");
    return std::nullopt;
  }
  const int slot = ChooseSlot(book, invocation.name, invocation.slot, SameKeyRecords::kOne);
  if (slot == 0) return std::nullopt;
  return EncryptRecipient{SlotName(book, slot), SlotKey(book, slot)};
}

FileOutcome EncryptOne(const FileArgument& file, const EncryptRecipient& recipient,
                       const SenderData& sender, EncryptedNaming naming, MadeThisCall& made) {
  const std::string& shown = file.shown;
  FileProgress progress;
  std::optional<CommitEntry> pending;
  const EncryptOutcome outcome =
      EncryptFile(file.path, recipient,
                  {.progress = progress.hooks,
                   .commitLater = [&pending](CommitEntry entry) { pending = std::move(entry); },
                   .sender = &sender,
                   .finishEarlierRun = true,
                   .naming = naming});
  const EncryptNames& names = outcome.names;
  const std::string output = QuotedName(ShownHost(names.encrypted));
  if (outcome.result != EncryptResult::kDone) {
    return EncryptRefusal(
        shown, outcome.result, output, outcome.earlier,
        outcome.result == EncryptResult::kNameInUse ? NameInUseWayOut(names, naming, made) : "");
  }
  if (outcome.alreadyEncrypted) {
    return {kExitOk, QuotedName(shown) + " -> " + output + " (encrypted already)", std::nullopt};
  }
  if (pending) made.Add(pending->output.Identity());
  FileOutcome done(kExitOk, QuotedName(shown) + " -> " + output, std::move(pending));
  // Taken as it is given, while the files of one name in this call go one
  // after another: by another program. Only what the refusal needs is kept
  // while the file waits for its group.
  done.ifTaken = [shown, output, offerWhole = !KeepExtensionHint(names, naming).empty()] {
    return Refused(shown, kExitNameInUse,
                   output + " is already there" +
                       (offerWhole ? "; --keep-extension names each .VSX for the whole file "
                                     "name, as " +
                                         QuotedName(shown + ".VSX")
                                   : ""));
  };
  return done;
}

FileOutcome DecryptOne(const FileArgument& file, bool force, bool keep,
                       const std::optional<KeyBits>& ownPublicKey) {
  const std::string& shown = file.shown;
  FileProgress progress;
  std::optional<CommitEntry> pending;
  const DecryptOutcome outcome = DecryptFile(
      file.path, keep ? AfterDecryption::kKeepEncrypted : AfterDecryption::kEraseEncrypted,
      {.naming = WithoutAsking(force),
       .commitLater = [&pending](CommitEntry entry) { pending = std::move(entry); },
       .ownPublicKey = ownPublicKey ? &*ownPublicKey : nullptr},
      {.progress = progress.hooks});
  const std::string output = QuotedName(ShownHost(outcome.outputName));
  if (outcome.result == DecryptResult::kDone && outcome.alreadyRestored) {
    return {kExitOk,
            QuotedName(shown) + " -> " + output + " (restored already" +
                (keep ? ")" : "; the .VSX is erased now)"),
            std::nullopt};
  }
  if (outcome.result == DecryptResult::kDone) {
    return {kExitOk, QuotedName(shown) + " -> " + output, std::move(pending)};
  }
  if (outcome.result == DecryptResult::kNoEncryptedFile) {
    return Refused(shown, kExitNotEncrypted, NotEncryptedText(outcome.notEncrypted));
  }
  // A stored extension of .VSX names the .VSX itself, which no --force
  // replaces: only another name restores it.
  if (const std::optional<FileIdentity> at = IdentityOf(outcome.outputName);
      outcome.result == DecryptResult::kNameInUse && at && at == IdentityOf(file.path)) {
    return Refused(shown, kExitNameInUse,
                   "it would restore to " + output +
                       ", the .VSX itself (its stored extension gives that name); restore it "
                       "under another name with: vsx128 decrypt -o FILE " +
                       QuotedName(shown));
  }
  return DecryptRefusal(shown, outcome.result, output, force, FileExists(outcome.outputName),
                        outcome.earlier);
}

}  // namespace

int EncryptFiles(const Invocation& invocation) {
  const ResolvedPath personalData = Resolve(kPersonalDataPath);
  if (!FileExists(personalData)) {
    PrintMessage("",
                 "you have no key pair, so no sender; make one with: vsx128 key new NAME, or "
                 "put back one you had with: vsx128 key restore -");
    return kExitNoPersonalKey;
  }
  const SenderData sender = ReadSenderData(personalData);
  const std::optional<EncryptRecipient> recipient = FindRecipient(invocation, sender.userName);
  if (!recipient) return kExitBadRecipient;
  if (invocation.output) return EncryptThroughStream(invocation, *recipient, personalData);
  const EncryptedNaming naming =
      invocation.keepExtension ? EncryptedNaming::kWholeName : EncryptedNaming::kBaseName;
  MadeThisCall made;
  return RunWithProgress(
      invocation, kEncryptThreads,
      [&](const FileArgument& file) { return EncryptOne(file, *recipient, sender, naming, made); },
      EncryptedFileGroup(naming),
      [&invocation](const std::string& folder) {
        // The .VSX files are left out, so that the line run again finishes
        // a stopped run rather than being refused for each one made.
        return "find " + QuotedName(folder) + " -type f ! -iname '*.vsx' -print0 | " +
               "vsx128 encrypt --to " + QuotedName(invocation.name) +
               (invocation.slot ? " --slot " + std::to_string(*invocation.slot) : "") +
               (invocation.keepExtension ? " --keep-extension" : "") + " --files0-from -";
      });
}

int DecryptFiles(const Invocation& invocation) {
  if (invocation.output) return DecryptThroughStream(invocation);
  // Without a key each file is refused as it comes.
  const std::optional<KeyBits> ownPublicKey = OwnPublicKey();
  const FileWork decrypt = [&](const FileArgument& file) {
    return DecryptOne(file, invocation.force, invocation.keep, ownPublicKey);
  };
  return RunWithProgress(invocation, kDecryptThreads, decrypt, DecryptedFileGroup(),
                         [&invocation](const std::string& folder) {
                           return "find " + QuotedName(folder) +
                                  " -name '*.VSX' -print0 | vsx128 decrypt" +
                                  (invocation.keep ? " --keep" : "") +
                                  (invocation.force ? " --force" : "") + " --files0-from -";
                         });
}

}  // namespace vsx
