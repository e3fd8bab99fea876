#include "console/backend.h"

#include <stdexcept>

namespace vsx {
namespace {

// Fills the slot before `main` or a test installs a real back end: it shows
// nothing, and a wait for a key fails rather than hanging.
class NullBackend final : public ConsoleBackend {
 public:
  void Present(const Screen&) override {}
  bool KeyWaiting() override { return false; }
  void WaitForKey(const Screen&) override { NoKeys(); }
  int ReadKey(const Screen&) override { NoKeys(); }
  void Sleep(int) override {}
  void ToneOn(int) override {}
  void ToneOff() override {}
  std::int64_t NowMilliseconds() override { return 0; }

 private:
  [[noreturn]] static void NoKeys() { throw std::logic_error("no console back end installed"); }
};

// The one installed back end is the console's owner: the terminal the
// program took, or a test's script. Global, since every screen draws
// through it; each installs itself and takes itself out again.
NullBackend nullBackend;
ConsoleBackend* installed = &nullBackend;

}  // namespace

ConsoleBackend* InstallConsoleBackend(ConsoleBackend* backend) {
  ConsoleBackend* previous = installed;
  installed = backend != nullptr ? backend : &nullBackend;
  return previous;
}

ConsoleBackend& CurrentConsoleBackend() {
  return *installed;
}

}  // namespace vsx
