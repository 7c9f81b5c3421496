/*
 * Drives the image's keyboard interrupt handler, its install and restore routines, its
 * scan-code-to-character routine and its line editor, feeding scan codes one at a time through the
 * port and IRQ 1. SetUp installs the handler over a fake BIOS vector, so each test starts with the
 * game's handler in place and an empty log. The checks read back game variables such as the input
 * bits and the last scan code, together with the logged port writes and vector changes. Voice and
 * quit calls are intercepted, and the line editor's text drawing is recorded while a poll callback
 * feeds it scripted keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "runtime/loader.h"
#include "tests/game/system/handler_kit.h"

namespace {

using namespace sysv;
using hkit::events;
using hkit::port_writes;
using Strings = std::vector<std::string>;

constexpr uint16_t kHandlerSeg = 0x146A;  // load segment + image segment 0C6A

class KeyboardTest : public testing::Test {
 protected:
  void TearDown() override { hkit::remove_natives(); }

  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    // Each routine is registered on its own; the interrupt entry carries the flag that marks it as
    // an interrupt handler.
    far_register(0x0C6A, 0x0006, f_0C6A_0006, "f_0C6A_0006");
    far_register(0x0C6A, 0x0110, f_0C6A_0110, "f_0C6A_0110");
    far_register_flags(0x0C6A, 0x0139, f_0C6A_0139, "f_0C6A_0139", kFarIsr);
    far_register(0x0C6A, 0x0903, f_0C6A_0903, "f_0C6A_0903");
    far_register(0x0C6A, 0x0A35, f_0C6A_0A35, "f_0C6A_0A35");
    hkit::install_natives();
    // The fake BIOS handler sits behind vector 9 before install, so install has an old vector to
    // keep, and any chaining to it would be recorded as a call.
    bios_keyboard = &kit_fake(static_cast<uint16_t>(hkit::kBiosSeg - 0x0800), 0xE987, 0);
    hkit::set_vector(9, hkit::kBiosSeg, 0xE987);
    voice = &kit_intercept(0x113E, 0x007B, 1);
    quit = &kit_intercept(0x04A4, 0x0C33, 0);
    // The log is cleared after install, so each test sees only the events it causes itself.
    kit_call(0x0C6A, 0x0006);
    events().clear();
  }

  void press(std::initializer_list<uint8_t> codes) {
    for (uint8_t code : codes) hkit::press(&g_cpu, code);
  }

  KitFake *bios_keyboard, *voice, *quit;
};

TEST_F(KeyboardTest, InstallKeepsTheOldVectorAndClearsOnlyTheDirections) {
  kit_reset();
  hkit::install_natives();
  hkit::set_vector(9, hkit::kBiosSeg, 0xE987);
  far_register(0x0C6A, 0x0006, f_0C6A_0006, "f_0C6A_0006");
  far_register(0x0C6A, 0x0110, f_0C6A_0110, "f_0C6A_0110");
  input_bits.set(0xFFFF);
  kit_call(0x0C6A, 0x0006);
  // Only the low six bits are cleared: FFFFh becomes FFC0h.
  EXPECT_EQ(input_bits.get(), 0xFFC0);
  EXPECT_EQ(old_int9.get().seg, hkit::kBiosSeg);
  EXPECT_EQ(old_int9.get().off, 0xE987);
  EXPECT_EQ(events(), Strings{"setvect 9 146A:0139"});
  kit_call(0x0C6A, 0x0110);
  EXPECT_EQ(events(), (Strings{"setvect 9 146A:0139", "setvect 9 F000:E987"}));
}

struct BitsCase {
  const char *name;
  uint16_t before;
  std::vector<uint8_t> codes;
  uint16_t after;
};

TEST_F(KeyboardTest, ScanCodesToInputBits) {
  const uint16_t down = kInputKeyDown;
  // Make codes set the key-down bit and break codes clear it; 80h still counts as a make and 81h
  // as a break. Releasing Ctrl or Alt clears its pad bit only if the key was pressed. A diagonal
  // key sets two directions and clears both on release, even one still held by another key.
  const BitsCase cases[] = {
      {"ctrl", 0, {0x1D}, kInputCtrl | kInputFire | down},
      {"ctrl released", 0, {0x1D, 0x9D}, 0},
      {"ctrl released unpressed keeps pad fire", kInputFire, {0x9D}, kInputFire},
      {"alt", 0, {0x38}, kInputAlt | kInputSpecial | down},
      {"alt released unpressed keeps pad special", kInputSpecial, {0xB8}, kInputSpecial},
      {"shifts", 0, {0x2A, 0x36}, kInputLeftShift | kInputRightShift | down},
      {"left shift released", 0, {0x2A, 0x36, 0xAA}, kInputRightShift},
      {"home", 0, {0x47}, kInputLeft | kInputUp | down},
      {"up", 0, {0x48}, kInputUp | down},
      {"pgup", 0, {0x49}, kInputRight | kInputUp | down},
      {"left", 0, {0x4B}, kInputLeft | down},
      {"right", 0, {0x4D}, kInputRight | down},
      {"end", 0, {0x4F}, kInputLeft | kInputDown | down},
      {"down", 0, {0x50}, kInputDown | down},
      {"pgdn", 0, {0x51}, kInputRight | kInputDown | down},
      {"every direction released", 0, {0x47, 0x49, 0x4F, 0x51, 0xC7, 0xC9, 0xCF, 0xD1}, 0},
      {"home released while left held", 0, {0x4B, 0x47, 0xC7}, 0},
      {"left again after home", 0, {0x4B, 0x47, 0xC7, 0x4B}, kInputLeft | down},
      {"a break clears the press bit while a key is held", 0, {0x4D, 0x9E}, kInputRight},
      {"80h counts as a press", 0, {0x80}, down},
      {"81h does not", down, {0x81}, 0},
      {"unlisted key", kInputPadSelect, {0x1E}, kInputPadSelect | down},
  };
  for (const BitsCase &k : cases) {
    SCOPED_TRACE(k.name);
    // The last scan code must equal the case's final byte, break codes included.
    input_bits.set(k.before);
    for (uint8_t code : k.codes) press({code});
    EXPECT_EQ(input_bits.get(), k.after);
    EXPECT_EQ(last_scancode.get(), k.codes.back());
  }
}

TEST_F(KeyboardTest, EveryByteEndsTheInterruptAndRestoresTheInterruptedCode) {
  // These register values must come back unchanged, along with SP and an open interrupt flag.
  g_cpu.ax = 0x1234, g_cpu.si = 0x5678, g_cpu.ds = 0x2222, g_cpu.bp = 0x3333;
  CpuState before = g_cpu;
  press({0x4B});
  // The only port write is the end of interrupt to port 20h, and the BIOS handler is never chained
  // to.
  EXPECT_EQ(port_writes(), Strings{"out 20 20"});
  EXPECT_EQ(g_cpu.ax, before.ax);
  EXPECT_EQ(g_cpu.si, before.si);
  EXPECT_EQ(g_cpu.ds, before.ds);
  EXPECT_EQ(g_cpu.bp, before.bp);
  EXPECT_EQ(g_cpu.sp, before.sp);
  EXPECT_EQ(g_cpu.ifl, 1);
  EXPECT_TRUE(bios_keyboard->calls.empty());
}

struct CycleCase {
  uint8_t selected;
  std::vector<int> owned;  // indices 0-4 of kinds 72h-76h
  uint8_t phase;
  uint8_t after;
  uint8_t tries;
  int clip;  // -1: no voice
};

TEST_F(KeyboardTest, SpaceCyclesToTheNextOwnedSpecial) {
  // In the voiced cases, the clip number and the final weapon_cycle_tries are equal. The search
  // wraps from 76h back to 72h: 76h, with 74h and 76h owned, lands on 74h. In the paused phase and
  // in phase 3 the selection still moves, but nothing is voiced.
  const CycleCase cases[] = {
      {0x72, {2, 4}, flowv::kPhasePlay, 0x74, 13, 13},
      {0x74, {2, 4}, flowv::kPhaseBoss, 0x76, 10, 10},
      {0x76, {2, 4}, flowv::kPhasePlay, 0x74, 13, 13},
      {0x75, {0}, flowv::kPhasePlay, 0x72, 11, 11},
      {0x73, {1}, flowv::kPhasePlay, 0x73, 12, 12},  // only the selected one: announced again
      {0x73, {}, flowv::kPhasePlay, 0x73, 5, -1},    // none owned
      {0x72, {2, 4}, flowv::kPhasePausedPlay, 0x74, 6, -1},
      {0x72, {3}, 3, 0x75, 6, -1},
  };
  for (const CycleCase &k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.selected) << " phase " << int(k.phase));
    // The previous case's calls are cleared and every special is disowned before this case's own
    // specials are set.
    voice->calls.clear();
    for (int i = 0; i < plyv::kSpecialCount; ++i) plyv::special_owned(i).set(0);
    for (int i : k.owned) plyv::special_owned(i).set(1);
    plyv::special_selected.set(k.selected);
    flowv::game_phase.set(k.phase);
    press({0x39});
    EXPECT_EQ(plyv::special_selected.get(), k.after);
    EXPECT_EQ(weapon_cycle_tries.get(), k.tries);
    if (k.clip < 0) {
      EXPECT_TRUE(voice->calls.empty());
    } else {
      ASSERT_EQ(voice->calls.size(), 1u);
      EXPECT_EQ(voice->calls[0].args[0], k.clip);
    }
  }
}

TEST_F(KeyboardTest, F1PausesAndResumes) {
  // Phases 1 and 2 go to 6 and 7 and back again; every other phase listed stays as it was.
  const uint8_t cases[][2] = {{1, 6}, {2, 7}, {6, 1}, {7, 2}, {0, 0}, {3, 3}, {4, 4}, {5, 5}, {8, 8}, {9, 9}};
  for (const auto &k : cases) {
    flowv::game_phase.set(k[0]);
    press({0x3B});
    EXPECT_EQ(flowv::game_phase.get(), k[1]) << "from phase " << int(k[0]);
  }
}

TEST_F(KeyboardTest, F7AndF8SwitchThePadReader) {
  press({0x41});
  EXPECT_EQ(lpt_pad_enabled.get(), 1);
  // The break of F7 leaves the reader on; only F8 turns it off.
  press({0xC1, 0x41});
  EXPECT_EQ(lpt_pad_enabled.get(), 1);
  press({0x42});
  EXPECT_EQ(lpt_pad_enabled.get(), 0);
}

TEST_F(KeyboardTest, LeftShiftF10QuitsWithTheInterruptEndedAndOpen) {
  // Runs at the moment of the quit call, so it proves the end of interrupt was already sent and
  // interrupts were open before quitting.
  quit->action = [](CpuState *c) {
    EXPECT_EQ(port_writes(), Strings{"out 20 20"});
    EXPECT_EQ(c->ifl, 1);
  };
  press({0x2A});
  // Cleared after the Shift press, so the only port write seen is the one for F10.
  events().clear();
  press({0x44});
  EXPECT_EQ(quit->calls.size(), 1u);
}

TEST_F(KeyboardTest, F10AloneOrWithRightShiftDoesNothing) {
  press({0x44, 0xC4, 0x36, 0x44});
  EXPECT_TRUE(quit->calls.empty());
  EXPECT_EQ(last_scancode.get(), 0x44);
}

struct CharCase {
  uint8_t code;
  char plain, shifted;
};

TEST_F(KeyboardTest, ScanCodeToCharacter) {
  const CharCase cases[] = {
      {0x10, 'q', 'Q'}, {0x19, 'p', 'P'}, {0x1E, 'a', 'A'}, {0x26, 'l', 'L'}, {0x2C, 'z', 'Z'},
      {0x32, 'm', 'M'}, {0x33, ',', ','}, {0x34, '.', '.'}, {0x02, '1', '1'}, {0x0B, '0', '0'},
      {0x0C, '-', '-'}, {0x0D, '=', '='}, {0x39, ' ', ' '},
  };
  const uint8_t none[] = {0x00, 0x01, 0x0E, 0x0F, 0x1A, 0x1B, 0x1C, 0x1D, 0x27, 0x28, 0x29, 0x2A,
                          0x2B, 0x35, 0x36, 0x37, 0x38, 0x3A, 0x44, 0x9E, 0xFF};
  // Either Shift gives the same result: letters become upper case, while digits, punctuation and
  // space stay the same. Every code in none, break codes included, gives 0.
  for (uint16_t shift : {uint16_t(0), kInputLeftShift, kInputRightShift}) {
    input_bits.set(shift);
    for (const CharCase &k : cases) {
      kit_call(0x0C6A, 0x0903, {k.code});
      EXPECT_EQ(g_cpu.ax, static_cast<uint8_t>(shift ? k.shifted : k.plain)) << std::hex << int(k.code);
    }
    for (uint8_t code : none) {
      kit_call(0x0C6A, 0x0903, {code});
      EXPECT_EQ(g_cpu.ax, 0) << std::hex << int(code);
    }
  }
}

// The name entry: each poll delivers the next byte of a script of make and
// break codes through IRQ 1; the text routine records what it draws.
class LineEditorTest : public KeyboardTest {
 protected:
  struct Draw {
    uint16_t x, y, colour;
    std::string text;
  };

  void SetUp() override {
    KeyboardTest::SetUp();
    // The text routine's arguments are x, y, colour and the string as offset then segment.
    kit_intercept(0x116B, 0x091E, 5).action = [this](CpuState *c) {
      draws.push_back({farg16(c, 0), farg16(c, 1), farg16(c, 2), kit_peek_str(farg16(c, 4), farg16(c, 3))});
    };
  }

  // One script byte goes in per poll, and nothing more once the script is spent. The 'x' fill
  // would expose a missing terminator. The editor runs at (132, 72) on the buffer at 3000:0000 and
  // returns AX: 1 after Enter and 0 after Esc in these tests.
  uint16_t edit(const std::vector<uint8_t> &script, uint16_t max = 11) {
    size_t next = 0;
    kit_set_poll(
        [&script, &next](CpuState *c, uint32_t) {
          if (next < script.size()) hkit::press(c, script[next++]);
        },
        static_cast<int>(script.size()) + 4);
    kit_poke(kBuf, 0, std::vector<uint8_t>(16, 'x'));
    kit_call(0x0C6A, 0x0A35, {132, 72, 0, kBuf, max});
    return g_cpu.ax;
  }

  // Make and break of each key.
  static std::vector<uint8_t> keys(std::initializer_list<uint8_t> codes) {
    std::vector<uint8_t> s;
    for (uint8_t k : codes) s.insert(s.end(), {k, static_cast<uint8_t>(k | 0x80)});
    return s;
  }

  std::vector<Draw> text_draws() const {
    std::vector<Draw> out;
    for (const Draw &d : draws)
      if (d.text != "*") out.push_back(d);
    return out;
  }

  static constexpr uint16_t kBuf = 0x3000;
  std::vector<Draw> draws;
};

TEST_F(LineEditorTest, TypingEntersOneCharacterPerPress) {
  std::vector<uint8_t> script = keys({0x1E, 0x30});
  script.insert(script.end(), {0x2A, 0x2E, 0xAE, 0xAA});  // Shift + c
  auto enter = keys({0x02, 0x1C});
  script.insert(script.end(), enter.begin(), enter.end());
  EXPECT_EQ(edit(script), 1);
  EXPECT_EQ(kit_peek_str(kBuf, 0), "abC1");
  auto typed = text_draws();
  ASSERT_EQ(typed.size(), 4u);
  EXPECT_EQ(typed[0].text, "a");
  EXPECT_EQ(typed[2].text, "C");
  // Cells are 8 pixels wide, so the third character, C, is drawn at 132 + 16, and the cursor after
  // four characters at 132 + 32.
  EXPECT_EQ(typed[2].x, 132 + 16);
  EXPECT_EQ(typed[2].y, 72);
  EXPECT_EQ(typed[2].colour, 0x0101);
  EXPECT_EQ(draws.back().text, "*");
  EXPECT_EQ(draws.back().x, 132 + 32);
}

TEST_F(LineEditorTest, BackspaceAtTheStartErasesTheCursorAndStaysEmpty) {
  std::vector<uint8_t> script = keys({0x0E, 0x1E, 0x0E, 0x4B, 0x01});
  EXPECT_EQ(edit(script), 0);
  EXPECT_EQ(kit_peek_str(kBuf, 0), "");
  auto typed = text_draws();
  ASSERT_EQ(typed.size(), 4u);
  // Backspace with nothing typed draws a blank at the cursor cell, 132. After "a", Backspace draws
  // at 140 and then at 132, and Left adds no text draw.
  EXPECT_EQ(typed[0].text, " ");
  EXPECT_EQ(typed[0].x, 132);
  EXPECT_EQ(typed[1].text, "a");
  EXPECT_EQ(typed[2].x, 132 + 8);  // the cursor's cell after "a"
  EXPECT_EQ(typed[3].x, 132);
  EXPECT_EQ(draws.back().text, "*");
  EXPECT_EQ(draws.back().x, 132);
}

TEST_F(LineEditorTest, ElevenCharactersAtMostThenOnlyEditingKeys) {
  std::vector<uint8_t> script =
      keys({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20, 0x0E, 0x21, 0x01});
  EXPECT_EQ(edit(script), 0);
  EXPECT_EQ(kit_peek_str(kBuf, 0), "qwertyuiopf");
  EXPECT_EQ(rd8(kBuf, 11), 0);
}

TEST_F(LineEditorTest, KeysWithoutCharactersAreIgnored) {
  // Tab, F1 and Ctrl have no character, so they add nothing to the buffer.
  std::vector<uint8_t> script = keys({0x0F, 0x3B, 0x1D, 0x1E, 0x1C});
  EXPECT_EQ(edit(script), 1);
  EXPECT_EQ(kit_peek_str(kBuf, 0), "a");
}

}  // namespace
