/*
 * Drives the runtime's sprintf native through a table of format strings, each with the values a
 * caller would push, and compares three things: the text written to the destination segment, the
 * count returned in AX, and anything printed to stderr. run places the format at 4000:0000 and
 * each text 400h apart in kTextSeg. It then builds the word list: the far destination, the far
 * format, then the values, with longs low word first and texts as offset then segment. Each table
 * case starts from a fresh kit, with the destination filled with a canary byte so that writes past
 * the NUL show. Separate tests cover the 2047-character cap, wrap within the destination segment
 * and value reads wrapping within the stack segment.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/crt.h"
#include "runtime/memory.h"
#include "tests/runtime/crt_test_support.h"
#include "tests/support/testkit.h"

namespace {

using namespace crt_entry;

constexpr uint16_t kDestSeg = 0x5000;
constexpr uint16_t kFormatSeg = 0x4000;
constexpr uint16_t kTextSeg = 0x6000;
// Each text gets its own 400h bytes of kTextSeg, room for 1023 characters and the NUL, so the four
// 511-character texts of one call never overlap.
constexpr uint16_t kTextStride = 0x0400;
// Fills the destination before each table case; finding it one byte past the expected NUL shows
// the call wrote nothing beyond its output.
constexpr uint8_t kCanary = 0xEE;

// One value as the caller pushes it.
struct Value {
  // Chooses how run pushes the value: one word, two words with the low word first, or a far
  // pointer to the text poked into kTextSeg.
  enum Kind { kWord, kLong, kText } kind;
  uint32_t v;
  std::string text;
};

Value W(uint16_t v) { return {Value::kWord, v, {}}; }
// Keeps only the low 32 bits, so L(-100000) is FFFE7960h and is pushed as 7960h then FFFEh.
Value L(int64_t v) { return {Value::kLong, static_cast<uint32_t>(v), {}}; }
Value S(const std::string &t) { return {Value::kText, 0, t}; }

// The expected AX is the length of out, and err must match everything written to stderr exactly.
struct Case {
  std::string format;
  std::vector<Value> values;
  std::string out;
  std::string err;
};

std::string spaces(size_t n) { return std::string(n, ' '); }

std::vector<Case> cases() {
  // Each unsupported conversion adds this prefix, the character taken as the conversion and a
  // newline; in the cases with eight flags or too many digits that character is the one that did
  // not fit, such as "-" or "9".
  const std::string unsupported = "sprintf: unsupported conversion %";
  // Worked example from the high-score row: "%-10lu" of 123 gives three digits and seven spaces, a
  // literal space follows, "%-11s" pads ABC with eight spaces, then come four literal spaces and
  // "%-6s" gives X and five spaces. "%c" uses only the low byte of its word, so 1241h prints A.
  return {
      // Conversions, short and long.
      {"STAGE %d", {W(7)}, "STAGE 7", ""},
      {"%d", {W(0xFFFF)}, "-1", ""},
      {"%u", {W(0xFFFF)}, "65535", ""},
      {"%i", {W(0x8000)}, "-32768", ""},
      {"%o", {W(8)}, "10", ""},
      {"%x %X", {W(0xBEEF), W(0xBEEF)}, "beef BEEF", ""},
      {"%ld %li", {L(-100000), L(70000)}, "-100000 70000", ""},
      {"%lu0", {L(123)}, "1230", ""},
      {"%lu %lo", {L(0xFFFFFFFF), L(8)}, "4294967295 10", ""},
      {"%lx %lX", {L(0xDEADBEEF), L(0xCAFE)}, "deadbeef CAFE", ""},
      {"%c%c", {W(0x1241), W('b')}, "Ab", ""},
      {"%s!", {S("far text")}, "far text!", ""},
      {"100%%", {}, "100%", ""},
      // Flags.
      {"%+d %+d", {W(5), W(0xFFFB)}, "+5 -5", ""},
      {"% d|% d", {W(5), W(0xFFFB)}, " 5|-5", ""},
      {"%#x %#o %#X", {W(255), W(8), W(255)}, "0xff 010 0XFF", ""},
      {"%05d|%-5d|", {W(0xFFD6), W(42)}, "-0042|42   |", ""},
      {"%-05d|", {W(3)}, "3    |", ""},
      {"%+ 0-#+-d|", {W(1)}, "+1|", ""},
      // Seven flags at most: an eighth flag character is the conversion.
      {"%--------5d|", {W(5)}, "5d|", unsupported + "-\n"},
      {"%--------d|", {W(5)}, "d|", unsupported + "-\n"},
      // Width and precision, as digits and from values.
      {"%5.3d|%.0d|", {W(7), W(0)}, "  007||", ""},
      {"%5.2s", {S("hello")}, "   he", ""},
      {"%-6.3s|", {S("hello")}, "hel   |", ""},
      {"%3c|%-3c|", {W('A'), W('B')}, "  A|B  |", ""},
      {"%*d|", {W(6), W(42)}, "    42|", ""},
      {"%*d|", {W(0xFFFC), W(1)}, "1   |", ""},
      {"%.*s|", {W(2), S("hello")}, "he|", ""},
      {"%*.*d|", {W(6), W(4), W(7)}, "  0007|", ""},
      {"%.*d|", {W(0xFFFF), W(7)}, "7|", ""},
      // A negative precision is none at all, not 0.
      {"%.*d|%.*s|", {W(0xFFFF), W(0), W(0xFFFE), S("hello")}, "0|hello|", ""},
      {"%5%|%*%|%d", {W(9), W(3)}, "%|%|3", ""},
      // Length modifiers: only "l" matters; "s" always takes a far pointer.
      {"%hd %Fs %Ns %ls %Lu", {W(0xFFFF), S("a"), S("b"), S("c"), W(5)}, "-1 a b c 5", ""},
      {"%hlx %lhd", {L(0x10000), L(-2)}, "10000 -2", ""},
      {"%lhd %d", {L(0x12345), W(7)}, "74565 7", ""},
      // The game's high-score line.
      {"%d. %-10lu %-11s    %-6s",
       {W(3), L(123), S("ABC"), S("X")},
       "3. 123" + spaces(7) + " ABC" + spaces(8) + spaces(4) + "X" + spaces(5),
       ""},
      // Unsupported conversions take no value.
      {"%f%d", {W(9)}, "9", unsupported + "f\n"},
      {"%5.2e|%g|%n|%p|%E|%G|%d",
       {W(1)},
       "||||||1",
       unsupported + "e\n" + unsupported + "g\n" + unsupported + "n\n" + unsupported + "p\n" + unsupported + "E\n" +
           unsupported + "G\n"},
      // A format ending inside a directive ends the output.
      {"ab%", {}, "ab", ""},
      {"ab%-5", {W(1)}, "ab", ""},
      {"ab%5.2l", {W(1)}, "ab", ""},
      // Directive length limits: 16 characters for the width, 24 with the
      // precision; one more digit is an unsupported conversion.
      {"%-------00000009d|", {W(5)}, "5" + spaces(8) + "|", ""},
      {"%-------000000009d|", {W(5)}, "d|", unsupported + "9\n"},
      {"%1.000000000000000000005d|", {W(7)}, "00007|", ""},
      {"%1.0000000000000000000005d|", {W(7)}, "d|", unsupported + "5\n"},
      {"%12345678901234567d", {}, "7d", unsupported + "6\n"},
      // One directive gives at most 599 characters.
      {"%700d", {W(1)}, spaces(599), ""},
      {"%-700d", {W(1)}, "1" + spaces(598), ""},
      {"%*d", {W(30000), W(1)}, spaces(599), ""},
      {"%.*d", {W(30000), W(1)}, std::string(599, '0'), ""},
      {"%-*s|", {W(32767), S("x")}, "x" + spaces(598) + "|", ""},
      // A "%s" text is read up to 511 characters.
      {"%s", {S(std::string(600, 't'))}, std::string(511, 't'), ""},
      // The format is read up to 511 characters.
      {std::string(600, 'f'), {}, std::string(511, 'f'), ""},
  };
}

class CrtFormatTest : public testing::Test {
 protected:
  // Each test starts from a reset kit with the runtime natives registered before any call.
  void SetUp() override {
    kit_reset();
    crt_register();
  }

  // Calls sprintf(5000:dest_off, 4000:0000, values...); returns AX.
  uint16_t run(const Case &k, uint16_t dest_off = 0) {
    kit_poke_str(kFormatSeg, 0, k.format);
    // The first four words are the far destination and the far format, each pushed offset before
    // segment; the format always sits at offset 0.
    std::vector<uint16_t> words{dest_off, kDestSeg, 0x0000, kFormatSeg};
    uint16_t text_off = 0;
    for (const Value &v : k.values) {
      switch (v.kind) {
        case Value::kWord:
          words.push_back(static_cast<uint16_t>(v.v));
          break;
        case Value::kLong:
          // Longs take two words, low first, as the native reads them.
          words.push_back(static_cast<uint16_t>(v.v));
          words.push_back(static_cast<uint16_t>(v.v >> 16));
          break;
        case Value::kText:
          kit_poke_str(kTextSeg, text_off, v.text);
          words.push_back(text_off);
          words.push_back(kTextSeg);
          text_off = static_cast<uint16_t>(text_off + kTextStride);
          break;
      }
    }
    // The call itself is expected to report 0; the formatted length is read from AX afterwards.
    EXPECT_EQ(crt_test_call(kSprintf, words), 0);
    return g_cpu.ax;
  }
};

TEST_F(CrtFormatTest, EveryFormFromTheTable) {
  for (const Case &k : cases()) {
    // Resetting per case keeps one case's memory and stderr from reaching the next.
    kit_reset();
    crt_register();
    kit_poke(kDestSeg, 0, std::vector<uint8_t>(0x1000, kCanary));
    uint16_t ax = 0;
    std::string err = kit_stderr_of([&] { ax = run(k); });
    std::string out = kit_peek_str(kDestSeg, 0);
    // Messages show only the first 40 format characters because some formats are 600 long.
    EXPECT_EQ(out, k.out) << "format: " << k.format.substr(0, 40);
    EXPECT_EQ(ax, k.out.size()) << "format: " << k.format.substr(0, 40);
    // Offset out.size() holds the NUL that ends kit_peek_str's read, so out.size()+1 is the first
    // byte that must keep the canary.
    EXPECT_EQ(rd8(kDestSeg, static_cast<uint16_t>(k.out.size() + 1)), kCanary) << k.format.substr(0, 40);
    EXPECT_EQ(err, k.err) << "format: " << k.format.substr(0, 40);
  }
}

TEST_F(CrtFormatTest, OutputStopsAt2047AndTakesNoFurtherValues) {
  const std::string t(511, 'a');
  // Four 511-character texts give 2044 characters, so "bcdefg" adds only "bcd" to reach 2047;
  // after that "%f" reports nothing and the last "%s" takes no value.
  Case k{"%s%s%s%s%s%f%s", {S(t), S(t), S(t), S(t), S("bcdefg"), S("z")}, t + t + t + t + "bcd", ""};
  std::string err = kit_stderr_of([&] { EXPECT_EQ(run(k), 2047); });
  EXPECT_EQ(kit_peek_str(kDestSeg, 0), k.out);
  EXPECT_EQ(err, "");
}

TEST_F(CrtFormatTest, DestinationWrapsWithinItsSegment) {
  kit_poke(kDestSeg, 0, std::vector<uint8_t>(8, kCanary));
  uint32_t writes = 0;
  kit_poke_str(kFormatSeg, 0, "%s");
  kit_poke_str(kTextSeg, 0, "abcdef");
  // Destination 5000:FFFC: "abcd" fills FFFC to FFFF, the offset wraps to 0000 for "ef" and the
  // NUL, seven writes in all, and offset 0003 keeps its canary.
  crt_test_call(kSprintf, {0xFFFC, kDestSeg, 0x0000, kFormatSeg, 0x0000, kTextSeg}, &writes);
  EXPECT_EQ(g_cpu.ax, 6);
  EXPECT_EQ(writes, 7u);
  EXPECT_EQ(kit_peek(kDestSeg, 0xFFFC, 4), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(kit_peek(kDestSeg, 0x0000, 4), (std::vector<uint8_t>{'e', 'f', 0, kCanary}));
}

TEST_F(CrtFormatTest, ValuesWrapWithinTheStackSegment) {
  kit_poke_str(kFormatSeg, 0, "%d %ld");
  wr16(kKitStackSeg, 0xFFFC, 12);
  wr16(kKitStackSeg, 0xFFFE, 0x0001);  // low word of the long
  wr16(kKitStackSeg, 0x0000, 0x0002);  // its high word, past the wrap
  // Values are read from kKitStackSeg:FFFC: "%d" takes 12 there, "%ld" takes FFFEh as its low word
  // and wraps to 0000 for the high word, 00020001h = 131073, giving nine characters.
  EXPECT_EQ(crt_sprintf(kDestSeg, 0, kFormatSeg, 0, kKitStackSeg, 0xFFFC), 9);
  EXPECT_EQ(kit_peek_str(kDestSeg, 0), "12 131073");
}

}  // namespace
