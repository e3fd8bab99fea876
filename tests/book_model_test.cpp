// The address book and the user's own name against a small model: random
// sequences of adds, deletes and new key pairs through both doors, the
// menus on the scripted console and the command line, with the files
// compared with the model after every step. Names and keys are drawn to
// favour the edges: control bytes, 155, 20 and 21 characters, blanks,
// names already there, and books of 196 to 200 records.
//
// VSX_MODEL_SEED replays one run; VSX_MODEL_STEPS makes a longer one
// (make test runs 1000 steps).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "console/console.h"
#include "cp437/cp437.h"
#include "keys/address_book_commands.h"
#include "keys/data/address_book_file.h"
#include "keys/data/personal_data_file.h"
#include "keys/new_public_key_command.h"
#include "tests/support/program_test.h"

namespace vsx {
namespace {

using testing::ProgramTest;

// One entry as the book file should hold it: the name in code page 437 bytes and the key as bare
// digits, with any spaces or line breaks already taken out.
struct Record {
  std::string name, key;
};

// What the book and the key pair must hold, by rules written out here apart
// from the program's.
struct Model {
  // Kept in file order, because slot numbers and the byte comparison both depend on it: slot n is
  // book[n - 1].
  std::vector<Record> book;
  // Empty until a new key pair has been made under a valid name; until then the personal data file
  // is not looked at.
  std::optional<std::string> ownName;

  // Length counts code page 437 bytes, so 20 letters pass and 21 fail. Blanks alone are refused,
  // but a leading or trailing blank is allowed.
  static bool NameValid(const std::string& name) {
    if (name.empty() || name.size() > 20) return false;
    if (name.find_first_not_of(' ') == std::string::npos) return false;
    for (const char c : name) {
      // Where char is signed, byte 155 would read as -101, and the test for values below 32 would
      // then refuse the whole upper half.
      const auto b = static_cast<unsigned char>(c);
      if (b < 32 || b == 127 || b == 155) return false;
    }
    return true;
  }
  // Gives the bare digits, or nothing if the text is no key. Blanks and line ends are skipped
  // before counting: 32 digits, CR LF and 32 more are 66 characters but still a key of 64.
  static std::optional<std::string> KeyDigits(const std::string& text) {
    std::string digits;
    for (const char c : text) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      if (c != '0' && c != '1') return std::nullopt;
      digits.push_back(c);
    }
    if (digits.size() != 64) return std::nullopt;
    return digits;
  }
  // Compares exactly, case included. The key must already have been through KeyDigits, or a split
  // key would never match its stored form.
  bool Has(const std::string& name, const std::string& key) const {
    for (const Record& r : book) {
      if (r.name == name && r.key == key) return true;
    }
    return false;
  }
  // Gives slots counted from 1. The name asked for is cut to 20 bytes first, so a name of 21
  // characters finds a record that holds its first 20; this matters for deletes, since adds refuse
  // such a name earlier.
  std::vector<int> Named(std::string_view name) const {
    std::vector<int> slots;
    for (std::size_t i = 0; i < book.size(); ++i) {
      if (book[i].name == name.substr(0, 20)) slots.push_back(static_cast<int>(i) + 1);
    }
    return slots;
  }
  // Two CR LF lines for each record and nothing before or after them, so an empty book gives an
  // empty string.
  std::string Bytes() const {
    std::string bytes;
    for (const Record& r : book) bytes += r.name + "\r\n" + r.key + "\r\n";
    return bytes;
  }
};

// Draws names and keys, most of them at an edge.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}
  // Gives 0 to n - 1; n must be above zero. The engine's output is fixed by the standard while the
  // library's distributions are not, so plain remainders let a seed replay the same draws
  // elsewhere.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

  // Two draws in ten repeat a name from the book, which is what brings about the same-name and
  // already-there cases. The result may well be invalid; the caller asks the model.
  std::string Name(const Model& model) {
    switch (Below(10)) {
      case 0:
      case 1:
        if (!model.book.empty()) return model.book[Pick(model.book.size())].name;
        return "Alice";
      case 2:
        return Below(2) ? "Alice" : "alice";
      case 3:
        return Text(20, kLetters);
      case 4:
        return Text(21, kLetters);
      case 5:
        return Below(2) ? "" : std::string(static_cast<std::size_t>(1 + Below(20)), ' ');
      case 6: {
        std::string name = Text(static_cast<std::size_t>(1 + Below(6)), kLetters);
        // The byte can land anywhere from the front to just past the end. The name stays at 7
        // characters or fewer, so its length is never what gets it refused.
        const char controls[] = {0, 9, 10, 13, 27, 127};
        name.insert(Pick(name.size() + 1), 1, controls[Below(6)]);
        return name;
      }
      case 7: {
        std::string name = Text(static_cast<std::size_t>(1 + Below(6)), kLetters);
        name.insert(Pick(name.size() + 1), 1, static_cast<char>(Below(2) ? 155 : 128 + Below(128)));
        return name;
      }
      default:
        return Text(static_cast<std::size_t>(1 + Below(8)), kLetters);
    }
  }

  // One key in three is taken from the book when there is one. Of the eight outcomes after that,
  // three spoil the key (63 digits, 65 digits, a stray 'x'), one splits it but leaves it valid,
  // and four leave it alone.
  std::string Key(const Model& model, bool lineBreaks) {
    std::string key;
    if (!model.book.empty() && Below(3) == 0) {
      key = model.book[Pick(model.book.size())].key;
    } else {
      for (int i = 0; i < 64; ++i) key.push_back(Below(2) ? '1' : '0');
    }
    switch (Below(8)) {
      case 0:
        key.pop_back();
        break;
      case 1:
        key.push_back('0');
        break;
      case 2:
        key[Pick(key.size())] = 'x';
        break;
      case 3:
        // A typed key gets a space, because Typed would drop a CR LF and the split with it.
        key.insert(32, lineBreaks ? "\r\n" : " ");
        break;
      default:
        break;
    }
    return key;
  }

 private:
  // Holds both cases of some letters, a blank and '-', so drawn names can differ in case alone, be
  // all blanks or look like an option.
  static constexpr std::string_view kLetters = "AaBbLlZz19 -";
  // n must not be zero: callers test for an empty book first, or pass a size plus one.
  std::size_t Pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  std::string Text(std::size_t length, std::string_view from) {
    std::string text;
    while (text.size() < length) text.push_back(from[Pick(from.size())]);
    return text;
  }
  std::mt19937_64 rng_;
};

// An unset or empty variable counts as not given; any other text is read as a decimal number.
std::uint64_t Setting(const char* name, std::uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : otherwise;
}

// A user name as the command line gets it: ASCII as it stands, the upper
// half as the UTF-8 of its character.
std::string AsArgument(const std::string& cp437) {
  // The result can be longer than the name: byte 0x89 becomes the two bytes C3 AB. The limit of 20
  // therefore applies to the name before this step.
  std::string utf8;
  for (const char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 128) {
      utf8.push_back(c);
    } else {
      AppendUtf8(utf8, b);
    }
  }
  return utf8;
}

// What can be typed into a box: a byte below 32 is a key there.
std::string Typed(const std::string& text) {
  // The model has to judge what reaches the box, not what was drawn: 'A', tab, 'b' arrives as "Ab"
  // and is valid. Byte 127 is kept, so it is still there to be refused.
  std::string typed;
  for (const char c : text) {
    if (static_cast<std::uint8_t>(c) >= 32) typed.push_back(c);
  }
  return typed;
}

class BookModelTest : public ProgramTest {
 protected:
  // The command line in this process, its output thrown away.
  int Command(std::vector<std::string> words) {
    // The views point into words, which is held by value and so outlives the call.
    std::vector<std::string_view> args(words.begin(), words.end());
    // Text still buffered from the test must go out before the descriptors change, or it would end
    // up in /dev/null.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const int code = RunCommandLine(args);
    // Flushed while /dev/null is still in place; otherwise the command's buffered output would
    // appear once the real descriptors are back.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    // This runs for about half the steps, so leaving these open would use up the process's
    // descriptors in a long run.
    close(savedOut);
    close(savedErr);
    close(null);
    return code;
  }
  // The cast keeps upper-half bytes as codes 128 to 255 instead of negative numbers. Enter is left
  // to the caller.
  void Keys(const std::string& cp437) {
    for (const char c : cp437) script.PushKey(static_cast<std::uint8_t>(c));
  }
  // A missing file and an empty one both read as an empty book.
  std::string BookBytes() const {
    const std::string path = Host(kAddressBookPath);
    return Exists(path) ? ReadFile(path) : std::string();
  }
};

// Each step works out the outcome on the model, runs the same operation in the program, and then
// compares exit code, unused keys and files.
TEST_F(BookModelTest, BothDoorsKeepTheBookAsTheModelSays) {
  const std::uint64_t seed = Setting("VSX_MODEL_SEED", std::random_device{}());
  const std::uint64_t steps = Setting("VSX_MODEL_STEPS", 1000);
  SCOPED_TRACE("VSX_MODEL_SEED=" + std::to_string(seed));
  Draw draw(seed);
  Model model;
  std::ostringstream log;

  for (std::uint64_t step = 0; step < steps; ++step) {
    // Now and then a new world: no book, or one of 196 to 200 records.
    // The log shown on a failure starts there.
    if (step % 100 == 0) {
      log.str("");
      // ownName is kept, because the personal data file is not reset here either.
      model.book.clear();
      if (draw.Below(2)) {
        // Starting at 196 to 200 puts the limit of 200 within a few adds, so both the last free
        // slot and a full book come up.
        const int count = 196 + draw.Below(5);
        for (int i = 1; i <= count; ++i) {
          Record record;
          record.name = 'P';
          record.name += std::to_string(i);
          for (int digit = 0; digit < 64; ++digit) record.key.push_back(draw.Below(2) ? '1' : '0');
          model.book.push_back(std::move(record));
        }
      }
      WriteFile(Host(kAddressBookPath), model.book.empty() ? "" : model.Bytes());
      log << "world of " << model.book.size() << " records\n";
    }
    const int op = draw.Below(6);
    // Both stay empty for the menu operations, which check their own result, so the shared
    // comparison below then passes trivially.
    std::optional<int> code, expected;
    if (op == 0) {  // book add
      const std::string name = draw.Name(model);
      const std::string key = draw.Key(model, true);
      const bool same = draw.Below(3) == 0;
      // Options first and "--" before the operands: a name may start with
      // '-'.
      std::vector<std::string> words = {"book", "add"};
      if (same) words.push_back("--same-name");
      words.insert(words.end(), {"--", AsArgument(name), key});
      log << "book add '" << name << "' '" << key << "'" << (same ? " --same-name" : "") << "\n";
      const std::optional<std::string> digits = Model::KeyDigits(key);
      // The order of these tests is the rule being checked. A record already there succeeds even
      // in a full book, and a full book is reported before a name in use: with 200 records, one of
      // them Alice, adding Alice with a new key gives 15, not 16.
      if (!Model::NameValid(name) || !digits) {
        expected = 64;
      } else if (model.Has(name, *digits)) {
        expected = 0;
      } else if (model.book.size() >= 200) {
        expected = 15;
      } else if (!model.Named(name).empty() && !same) {
        expected = 16;
      } else {
        expected = 0;
        model.book.push_back({name, *digits});
      }
      code = Command(words);
    } else if (op == 1) {  // Add a record
      const std::string name = Typed(draw.Name(model));
      const std::string key = Typed(draw.Key(model, false));
      log << "Add a record '" << name << "' '" << key << "'\n";
      const std::optional<std::string> digits = Model::KeyDigits(key);
      // In a full book no box is filled in, so one key is all the command gets.
      if (model.book.size() >= 200) {
        script.PushKey('x');
      } else {
        Keys(name);
        script.PushKey(kKeyEnter);
        if (!Model::NameValid(name)) {
          script.PushKey(kKeyEsc);
        } else {
          Keys(key);
          script.PushKey(kKeyEnter);
          if (!digits) {
            script.PushKey(kKeyEsc);
          } else if (!model.Has(name, *digits)) {
            // The menu needs no counterpart to --same-name: a second Alice with another key is
            // appended, while an exact repeat leaves the book unchanged.
            model.book.push_back({name, *digits});
          }
        }
      }
      ASSERT_EQ(Run(AddRecordCommand), std::nullopt) << LastErrorLine() << log.str();
    } else if (op == 2) {  // book delete
      const std::string name = draw.Below(4)        ? draw.Name(model)
                               : model.book.empty() ? "x"
                                                    : model.book.back().name;
      std::vector<std::string> words = {"book", "delete"};
      const std::vector<int> slots = model.Named(name);
      std::optional<int> slot;
      // A slot is passed only when it really holds the name, so slots that belong to another name
      // are not tried.
      if (draw.Below(2) && !slots.empty())
        slot = slots[static_cast<std::size_t>(draw.Below(static_cast<int>(slots.size())))];
      if (slot) {
        words.push_back("--slot");
        words.push_back(std::to_string(*slot));
      }
      words.insert(words.end(), {"--", AsArgument(name)});
      log << "book delete '" << name << "'" << (slot ? " --slot " + std::to_string(*slot) : "")
          << "\n";
      // A name the screen could not show names no record.
      bool showable = true;
      for (const char c : name) {
        const auto b = static_cast<std::uint8_t>(c);
        showable = showable && b >= 32 && b != 127;
      }
      // 0 means no record. Without a slot the name must match exactly once: two records named
      // Alice and no --slot give 12, and both stay.
      const int chosen = !showable ? 0 : slot ? *slot : slots.size() == 1 ? slots.front() : 0;
      expected = chosen == 0 ? 12 : 0;
      if (chosen != 0) model.book.erase(model.book.begin() + (chosen - 1));
      code = Command(words);
    } else if (op == 3) {  // Delete a record
      // Nothing has run yet, so the checks below can be skipped; drawing a slot from an empty book
      // would also divide by zero.
      if (model.book.empty()) continue;
      const int slot = 1 + draw.Below(static_cast<int>(model.book.size()));
      log << "Delete a record, slot " << slot << "\n";
      // The list opens on its first record, so slot 3 takes two presses of Down.
      for (int i = 1; i < slot; ++i) script.PushExtended(kScanDown);
      script.PushKeys({kKeyEnter, 'Y'});
      model.book.erase(model.book.begin() + (slot - 1));
      ASSERT_EQ(Run(DeleteRecordCommand), std::nullopt) << LastErrorLine() << log.str();
    } else if (op == 4) {  // key new
      const std::string name = draw.Name(model);
      log << "key new '" << name << "'\n";
      expected = Model::NameValid(name) ? 0 : 64;
      // A refused name must leave the previous own name in the file, so the model changes only on
      // success.
      if (*expected == 0) model.ownName = name;
      code = Command({"key", "new", "--yes", "--", AsArgument(name)});
    } else {  // New Public Key
      const std::string name = Typed(draw.Name(model));
      log << "New Public Key '" << name << "'\n";
      script.PushKey('y');
      Keys(name);
      script.PushKey(kKeyEnter);
      if (Model::NameValid(name)) {
        model.ownName = name;
      } else {
        // After a refused name the box is still open, and Esc leaves it.
        script.PushKey(kKeyEsc);
      }
      ASSERT_EQ(Run(NewPublicKeyCommand), std::nullopt) << LastErrorLine() << log.str();
    }
    ASSERT_EQ(code, expected) << log.str();
    // A leftover key means the command ended earlier than the model expects, and it would be fed
    // to the next step.
    ASSERT_EQ(script.PendingKeys(), 0u) << log.str();
    ASSERT_EQ(BookBytes(), model.book.empty() ? std::string() : model.Bytes()) << log.str();
    if (model.ownName) {
      ASSERT_EQ(ReadPersonalDataLines(Resolve(kPersonalDataPath))[0], *model.ownName) << log.str();
    }
    script.ClearRecords();
  }
}

}  // namespace
}  // namespace vsx
