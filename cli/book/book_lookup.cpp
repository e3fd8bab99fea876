/*
 * Finds address book records by user name and words the reason when no single one can be chosen.
 * ChooseSlot converts the given name to CP437, gathers its slots through SlotsNamed, and returns
 * one slot or prints why not and returns 0. Slots count from 1, which leaves 0 free for that.
 * NameHint is asked only after an exact search found nothing, and only hints look past letter
 * case.
 */
#include "cli/book/book_lookup.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "cli/args/nearest_word.h"
#include "cli/args/texts.h"
#include "cli/output/output.h"
#include "cp437/cp437.h"
#include "keys/data/record_rules.h"

namespace vsx {

AddressBookSlots LoadBook() {
  AddressBookSlots book;
  LoadAddressBook(book);
  return book;
}

std::vector<int> SlotsNamed(const AddressBookSlots& book, std::string_view cp437Name) {
  // Only the first kSlotNameLength characters count, so given names that differ beyond them find
  // the same slots.
  const std::string_view name = cp437Name.substr(0, kSlotNameLength);
  std::vector<int> slots;
  for (int slot = 1; slot <= book.recordCount; ++slot) {
    if (SlotName(book, slot) == name) slots.push_back(slot);
  }
  return slots;
}

std::string InSlots(const std::vector<int>& slots) {
  std::string list = slots.size() == 1 ? "in slot " : "in slots ";
  for (const int slot : slots) {
    // The list ends in a blank only before its first number, so each later one gets a comma: 2 and
    // 5 give "in slots 2, 5".
    if (list.back() != ' ') list += ", ";
    list += std::to_string(slot);
  }
  return list;
}

namespace {

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    // Only A to Z change, whatever the locale; a CP437 letter such as Ä keeps its case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Whether `word` is one of the blank-separated words of `name`, letter
// case aside.
bool HoldsWord(std::string_view name, std::string_view word) {
  if (word.empty() || word.find(' ') != std::string_view::npos) return false;
  const std::string lowered = Lowered(name);
  const std::string wanted = Lowered(word);
  // A match inside a longer word does not end the search. For "bob" in "Bobby Bob" the match at 0
  // is followed by a 'b', so the search resumes at 1 and succeeds at 6.
  for (std::size_t at = lowered.find(wanted); at != std::string::npos;
       at = lowered.find(wanted, at + 1)) {
    const std::size_t end = at + wanted.size();
    if ((at == 0 || lowered[at - 1] == ' ') && (end == lowered.size() || lowered[end] == ' ')) {
      return true;
    }
  }
  return false;
}

// Names a hint offers at most; more are counted.
constexpr std::size_t kNamesHinted = 3;

}  // namespace

// Tries three kinds of match and stops at the first that finds something. The result starts with
// "; " to be appended to a message, and is empty when nothing fits.
std::string NameHint(const AddressBookSlots& book, std::string_view cp437Name) {
  std::vector<std::string_view> names;
  // A name of a damaged book that the rule refuses (a control byte in it)
  // is never offered to be typed.
  for (int slot = 1; slot <= book.recordCount; ++slot) {
    // `names` and `meant` hold views of these strings, so this has to stay a reference: views of a
    // local copy would dangle.
    const std::string& name = book.names[static_cast<std::size_t>(slot - 1)];
    if (!CheckUserName(name)) names.push_back(name);
  }
  std::vector<std::string_view> meant;
  // Comes before NearestWord, which counts each change of case as a step: "BOB SMITH" is six steps
  // from "Bob Smith", far out of reach.
  const auto sameButCase = std::find_if(names.begin(), names.end(), [&](std::string_view name) {
    return Lowered(name) == Lowered(cp437Name);
  });
  if (sameButCase != names.end()) {
    meant.push_back(*sameButCase);
  } else if (const std::optional<std::string_view> near = NearestWord(cp437Name, names)) {
    meant.push_back(*near);
  } else {
    // "bob" for "Bob Smith": one word of the name, letter case aside.
    for (const std::string_view name : names) {
      if (HoldsWord(name, cp437Name) &&
          std::find(meant.begin(), meant.end(), name) == meant.end()) {
        meant.push_back(name);
      }
    }
  }
  if (meant.empty()) return {};
  std::string hint = "; did you mean ";
  const std::size_t shown = std::min(meant.size(), kNamesHinted);
  for (std::size_t i = 0; i < shown; ++i) {
    // Three names read "'A', 'B' or 'C'". With five, commas part the first three and the " or " is
    // left to the count: "'A', 'B', 'C' or one of 2 more".
    if (i > 0) hint += i + 1 == shown && meant.size() <= kNamesHinted ? " or " : ", ";
    hint += '\'';
    hint += Cp437ToUtf8(meant[i]);
    hint += '\'';
  }
  if (meant.size() > kNamesHinted) {
    hint += " or one of " + std::to_string(meant.size() - kNamesHinted) +
            " more (vsx128 book lists them)";
  }
  return hint + "?";
}

int ChooseSlot(const AddressBookSlots& book, const std::string& given, std::optional<int> slot,
               SameKeyRecords sameKey) {
  // A name that CP437 cannot express matches no record, and it gets no hint either, as there is
  // nothing to compare.
  const std::optional<std::string> name = ProgramText(given);
  const std::vector<int> slots = name ? SlotsNamed(book, *name) : std::vector<int>{};
  if (slots.empty()) {
    PrintMessage(given, "no record of the address book has this user name" +
                            (name ? NameHint(book, *name) : std::string()));
    return 0;
  }
  if (slot) {
    // The slot has to be among those of the given name, so a wrong number cannot pick someone
    // else's record.
    if (std::find(slots.begin(), slots.end(), *slot) != slots.end()) return *slot;
    PrintMessage(given, "slot " + std::to_string(*slot) +
                            " holds no record of this user name; its records are " +
                            InSlots(slots));
    return 0;
  }
  const bool oneKey = std::all_of(slots.begin(), slots.end(), [&](int s) {
    return SlotKey(book, s) == SlotKey(book, slots.front());
  });
  // Records that share one key are interchangeable for a caller that passes kOne, which gets the
  // first. DeleteFromBook passes kSeveral, so there the user has to name the slot.
  if (slots.size() == 1 || (oneKey && sameKey == SameKeyRecords::kOne)) return slots.front();
  PrintMessage(given, "several records have this user name" +
                          std::string(oneKey ? "" : " with different keys") + ", " +
                          InSlots(slots) + "; choose one with --slot N");
  return 0;
}

}  // namespace vsx
