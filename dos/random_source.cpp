#include "dos/random_source.h"

#include <random>
#include <utility>

namespace vsx {
namespace {

// The tests' stand-in for the system's source, for the process: key making
// reaches it through several layers. `ResetProgramState` empties it.
RandomSource testSource;

}  // namespace

// The system's source and not a generator seeded from the clock: keys made
// that way could be guessed, and two users could get the same one.
int RandomBelow(int bound) {
  if (testSource) return testSource(bound);
  thread_local std::random_device system;
  return std::uniform_int_distribution<int>(0, bound - 1)(system);
}

void UseRandomSource(RandomSource source) {
  testSource = std::move(source);
}

}  // namespace vsx
