// How the command line shows names and paths to people: plain text as it
// is, and anything a shell would take for more than itself, or that could
// act on a terminal or hide or turn text, quoted so that a shell gives the
// very bytes back.
#include "cli/output/quoting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/host_names.h"
#include "dos/run_time_error.h"

namespace vsx {
namespace {

// What a shell makes of `quoted` as one word of a command: the name it
// stands for.
std::string AsShellReadsIt(const std::string& quoted) {
  setenv("VSX_QUOTED", quoted.c_str(), 1);
  FILE* shell = popen("bash -c 'eval \"printf %s $VSX_QUOTED\"'", "r");
  std::string out;
  if (shell == nullptr) return "(no shell)";
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) out.append(buffer, n);
  pclose(shell);
  return out;
}

TEST(QuotingTest, PlainNamesStayAndOthersAreQuotedInertAndRecoverable) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "letter.txt", "letter.txt"},
      {"letters beyond ASCII", "Jürgen_日本.txt", "Jürgen_日本.txt"},
      {"a '#' or '~' after the start", "a#b~c", "a#b~c"},
      {"a blank", "Brief an Jürgen.txt", "'Brief an Jürgen.txt'"},
      {"a '~' at the start", "~x", "'~x'"},
      {"a '$'", "cost$5", "'cost$5'"},
      {"a brace", "{a,b}", "'{a,b}'"},
      {"a quote, between double quotes", "O'Brien", "\"O'Brien\""},
      {"a quote and a blank", "O'Brien Smith", "\"O'Brien Smith\""},
      {"a quote and a '$'", "it's $5", "'it'\\''s $5'"},
      {"a quote and a '\"'", "a'b\"c", "'a'\\''b\"c'"},
      {"ESC starting a colour", "esc/\x1b[31mx.VSX", "'esc/'$'\\033''[31mx.VSX'"},
      {"BEL", "ring\a", "'ring'$'\\a'"},
      {"CR over the line", "a\rb", "'a'$'\\r''b'"},
      {"LF, which would split a line", "two\nlines", "'two'$'\\n''lines'"},
      {"DEL", "x\x7f", "'x'$'\\177'"},
      {"a byte that is no UTF-8", "odd\xff.txt", "'odd'$'\\377''.txt'"},
      {"a truncated UTF-8 letter", "cut\xc3", "'cut'$'\\303'"},
      {"C1 control (CSI)", "c1\xc2\x9b", "'c1'$'\\302\\233'"},
      {"right-to-left override", "txt\xe2\x80\xaegpj.exe", "'txt'$'\\342\\200\\256''gpj.exe'"},
      {"a soft hyphen, invisible", "in\xc2\xadvisible", "'in'$'\\302\\255''visible'"},
      {"a quote and a control byte", "O'\x01", "'O'\\'$'\\001'"},
      {"only control bytes", "\x1b\x1b", "$'\\033\\033'"},
      {"empty", "", "''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = QuotedName(c.name);
    EXPECT_EQ(shown, c.shown);
    for (const char ch : shown) {
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_FALSE(b < 0x20 || b == 0x7f) << "byte " << int{b} << " reaches the terminal";
    }
    // A name shown, bare or quoted, pasted into a shell as one word is its
    // bytes again.
    if (!c.name.empty()) {
      EXPECT_EQ(AsShellReadsIt(shown), c.name) << shown;
    }
  }
}

// A run-time error's path is shown by the same rule: a host path as the host
// spells it, a path of drive C: as DOS does.
TEST(QuotingTest, RunTimeErrorLinesQuoteTheirPath) {
  const RunTimeError host = RunTimeErrorFor(kDosAccessDenied, PathFromHost("esc/\x1b]0;owned\a"));
  EXPECT_EQ(ShownErrorLine(host), "Runtime error 5: access denied: 'esc/'$'\\033'']0;owned'$'\\a'");
  // A note added after the path stays.
  RunTimeError drive = RunTimeErrorFor(kDosWriteFault, "c:\\vsx10\\records.dat");
  drive.line += " (/home/ann)";
  EXPECT_EQ(ShownErrorLine(drive),
            "Runtime error 101: disk write error: c:\\vsx10\\records.dat (/home/ann)");
  // An empty path is shown, not left out after the colon; a line that
  // never had a path stays as it is.
  EXPECT_EQ(ShownErrorLine(RunTimeErrorFor(kDosFileNotFound, "")),
            "Runtime error 2: file not found: ''");
  EXPECT_EQ(ShownErrorLine(RunTimeError{kDosWriteFault, "write error: No space left on device"}),
            "write error: No space left on device");
}

}  // namespace
}  // namespace vsx
