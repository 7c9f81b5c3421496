// The game's start-up (data, handlers, voice and music, display mode,
// palette, intro) and its one orderly way out (handlers off, high scores
// written, exit).
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/sound/sound.h"
#include "game/story/story.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

namespace {

// Every DAC entry, 0 through 255, is loaded from the palette pointer during start-up.
constexpr uint16_t kPaletteColours = 256;
// BIOS mode number given to the mode-setting routine on the way out, so the display returns to
// text.
constexpr uint16_t kTextMode = 3;

}  // namespace

// The start-up loader runs first, then the timer handler and the keyboard handler go in; the
// palette is loaded and faded out both before and after the routine called between the two fades.
int f_04A4_000E(CpuState *c) {
  game_call(c, f_116B_0004, 0x116B, 0x0004);
  game_call(c, f_0E0C_0008, 0x0E0C, 0x0008);
  game_call(c, f_0C6A_0006, 0x0C6A, 0x0006);
  game_call(c, f_113E_0002, 0x113E, 0x0002);
  game_call(c, f_030C_141C, 0x030C, 0x141C);
  game_call(c, nullptr, 0x04A4, 0x00A2);  // unchained 320x200
  FarPtr pal = sysv::palette.get();
  palette_load(c, pal, 0, kPaletteColours);
  palette_fade(c, kFadeOut);
  game_call(c, f_0FD8_000E, 0x0FD8, 0x000E);
  palette_fade(c, kFadeOut);
  return guest_retf(c);
}

// Text mode is set first, and the keyboard handler is restored before the timer handler, the
// reverse of their install order.
void game_quit(CpuState *c, int16_t status) {
  game_call(c, f_04A4_0C1F, 0x04A4, 0x0C1F, {kTextMode});
  game_call(c, f_030C_00D5, 0x030C, 0x00D5);
  game_call(c, f_0C6A_0110, 0x0C6A, 0x0110);
  game_call(c, f_0E0C_0053, 0x0E0C, 0x0053);
  // Name and mode go onto the guest stack so the runtime open gets far pointers; "wb" rewrites the
  // file whole with five 17-byte records, 85 bytes.
  FarPtr name = guest_stack_text(c, "score.dat");
  FarPtr mode = guest_stack_text(c, "wb");
  sysv::data_file.set(crt_fopen(c, name, mode));
  crt_fwrite(c, sysv::high_scores.loc.ptr(), sysv::kHighScoreBytes, sysv::kHighScoreCount, sysv::data_file.get());
  crt_fclose(c, sysv::data_file.get());
  crt_exit(c, status);
}

int f_04A4_0C33(CpuState *c) {
  game_quit(c, 0);
  return 0;
}
