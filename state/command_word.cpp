#include "state/command_word.h"

namespace vsx {

std::string CommandWord;

}  // namespace vsx
