#include "app/program.h"

#include "game/cheats.h"
#include "game/image_tables.h"
#include "game/recomp_register.h"
#include "game/sound/sound.h"
#include "host/audio.h"
#include "host/ctvoice.h"
#include "runtime/blit.h"
#include "runtime/crt.h"
#include "runtime/image.h"
#include "runtime/machine.h"
#include "runtime/ports.h"
#include "runtime/vga.h"

// The first registration of an address wins, so natives stand before any
// translated routine at the same address; the call hook comes last.
void program_register_all() {
  natives_register();
  blit_10a7_register();
  ctvoice_register();
  crt_register();
  crt_init();
  recomp_register_all();
  cheat_init();
}

void program_install() {
  g_opl_sink = OplSink{audio_opl_write, audio_opl_status};
  image_set_tables(game_image_tables());
  g_sb_irq_vars = sound_sb_irq_vars();
  machine_register_all = program_register_all;
}
