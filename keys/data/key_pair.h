// Making a new key pair, with no screen: the user name and 64 random digits
// (or those of a pair being restored) go into the personal data file, the
// private key derived from them into the private key file.
//
// What it promises: both files are made complete under fresh names and
// synced, and so are those names, before either replaces its old file, the
// private key first; the folders are synced again only after both renames,
// so that nothing but the second rename itself can come between them, and
// a stop there is finished by the next start (`FinishCutKeyPairSwitch`). Right before the renames,
// under the drive lock (so that two programs never mix their pairs), both
// targets are checked: a read-only personal data file, a folder or another
// non-file at either name, or a folder that takes no names, is run-time
// error 5 with the old pair whole. A failed file operation (a run-time
// error, thrown) or a stop before the renames leaves the old pair as it
// was.
// The digits come from `RandomBelow` (dos/random_source.h).
#pragma once

#include <functional>
#include <string_view>

#include "keys/bits/key_bits.h"

namespace vsx {

// Called before each digit is drawn, with its number (1 to 64); the menu
// command pauses there for its look. May be empty.
using BeforeKeyDigit = std::function<void(int digitNumber)>;

// Writes the new pair for `userName` (stored as given) and returns its
// public key.
KeyBits MakeNewKeyPair(std::string_view userName, const BeforeKeyDigit& beforeDigit = {});

// Writes the pair of a public key printed before, on this machine or
// another, under the same promises: the private key is the same fixed
// derivation of it, so the pair is the one that was printed.
void RestoreKeyPair(std::string_view userName, const KeyBits& publicKey);

// At start-up, before the work files are swept: a pair whose switch a
// power cut or a kill stopped between its two renames has one new file in
// place and the other still under its synced work name beside its target.
// Where the two files in place do not belong together and such a work file
// completes the one in place, it takes its name, so that the pair is whole
// and new. Anything else is left as it is: nothing is ever derived anew or
// removed here.
void FinishCutKeyPairSwitch();

}  // namespace vsx
