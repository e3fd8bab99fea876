// JSON strings of names and paths, as book --json and info --json write
// them: the escapes spelled out, and every byte given back by a JSON
// reader that knows nothing of this program.
#include "cli/output/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/needed_tool.h"
#include "tests/support/temp_folder.h"

namespace vsx {
namespace {

using namespace std::string_view_literals;

TEST(JsonStringTest, EscapesAsWritten) {
  struct Case {
    std::string_view text;
    std::string_view json;
  };
  const Case cases[] = {
      {"Ann", R"("Ann")"},
      {"", R"("")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {R"(\")", R"("\\\"")"},
      {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"sv,
       R"("\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u0009\u000a\u000b\u000c\u000d\u000e\u000f")"},
      {"\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f",
       R"("\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f")"},
      {"a\x7f", R"("a\u007f")"},
      {" ~/", R"(" ~/")"},
      // UTF-8 stays as it is, up to four bytes a character.
      {"Zo\xc3\xab \xe6\x97\xa5 \xf0\x9f\x98\x80", "\"Zo\xc3\xab \xe6\x97\xa5 \xf0\x9f\x98\x80\""},
      // Each byte of no UTF-8 character is a lone surrogate of its own.
      {"odd\xff.VSX", R"("odd\udcff.VSX")"},
      {"\x80", R"("\udc80")"},
      {"\xe6\x97", R"("\udce6\udc97")"},
      {"\xe6\x97"
       "A",
       R"("\udce6\udc97A")"},
      {"\xc0\x80", R"("\udcc0\udc80")"},
      {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},
      {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
      {"\xf5\x80", R"("\udcf5\udc80")"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

// What Python's JSON reader makes of `json`, read as strict UTF-8, with
// the lone surrogates turned back into bytes.
std::string AsJsonReaderReadsIt(const std::string& json) {
  const std::string folder = testing::NewTempFolder("vsx-json");
  if (folder.empty()) return "(no folder)";
  const std::string path = folder + "/string.json";
  std::ofstream(path, std::ios::binary) << json;
  // The path between single quotes for the shell, whatever TMPDIR holds.
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  const std::string command =
      "python3 -c 'import json, sys; sys.stdout.buffer.write(json.loads(open(sys.argv[1], "
      "\"rb\").read()).encode(\"utf-8\", \"surrogateescape\"))' " +
      quoted;
  FILE* reader = popen(command.c_str(), "r");
  std::string out;
  int status = -1;
  if (reader != nullptr) {
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, reader)) > 0;)
      out.append(buffer, n);
    status = pclose(reader);
  }
  std::filesystem::remove_all(folder);
  if (reader == nullptr) return "(no reader)";
  if (status != 0) return "(not read: " + json + ")";
  return out;
}

// Every byte value, alone and after the lead bytes of longer characters,
// and whole characters of each length: the reader gets the bytes back.
TEST(JsonStringTest, AReaderGetsEveryByteBack) {
  VSX_NEED_TOOL("python3");
  std::string text;
  for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
  for (const char* lead : {"\xc3", "\xe6\x97", "\xf0\x9f\x98", "\xed", "\xe0", "\xf4"}) {
    for (int b = 0; b < 256; b += 7) text += std::string(lead) + static_cast<char>(b) + "|";
  }
  text += "Zo\xc3\xab \xe6\x97\xa5 \xf0\x9f\x98\x80 \"\\\"";
  EXPECT_EQ(AsJsonReaderReadsIt(JsonString(text)), text);
}

}  // namespace
}  // namespace vsx
