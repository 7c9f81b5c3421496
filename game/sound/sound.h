// Translated routines of the music and voice system.
#pragma once
#include <cstdint>

#include "game/guest.h"
#include "host/ctvoice.h"
#include "runtime/cpu.h"

// The music code's image segment: song control, the sequencer and the
// device handlers.
constexpr uint16_t kMusicCodeSeg = 0x030C;

// Where the driver's IRQ probe leaves its answer, for the host's probe.
SbIrqVars sound_sb_irq_vars();

int f_030C_0002(CpuState *c);  // music timer install, once
int f_030C_002C(CpuState *c);  // play the song `music_song`
int f_030C_00D5(CpuState *c);  // music shutdown
int f_030C_010B(CpuState *c);  // big-endian 16-bit number
int f_030C_0154(CpuState *c);  // big-endian 32-bit number
int f_030C_01BE(CpuState *c);  // index the track chunks
int f_030C_0245(CpuState *c);  // variable-length number at the current track
int f_030C_030C(CpuState *c);  // open a song
int f_030C_040C(CpuState *c);  // start playback
int f_030C_0475(CpuState *c);  // stop the music
int f_030C_0537(CpuState *c);  // game timer rate back
int f_030C_0552(CpuState *c);  // tempo to timer divisor
int f_030C_05CB(CpuState *c);  // take the next event
int f_030C_07C4(CpuState *c);  // FM note event
int f_030C_0835(CpuState *c);  // speaker note event
int f_030C_0A02(CpuState *c);  // FM channel messages
int f_030C_0BD9(CpuState *c);  // speaker channel messages
int f_030C_0CBE(CpuState *c);  // FM sequencer event
int f_030C_0D5D(CpuState *c);  // meta events, FM and speaker devices
int f_030C_0F69(CpuState *c);  // SysEx events, FM and speaker devices
int f_030C_0F95(CpuState *c);  // music tick
int f_030C_0FC8(CpuState *c);  // dispatch the due events
int f_030C_10F3(CpuState *c);  // MIDI channel messages
int f_030C_11B8(CpuState *c);  // MIDI meta events
int f_030C_1388(CpuState *c);  // MIDI SysEx events
int f_030C_141C(CpuState *c);  // music device set-up
int f_030C_1511(CpuState *c);  // sound effect
int f_030C_16AA(CpuState *c);  // load the requested songs
int f_030C_18E6(CpuState *c);  // Roland display message
int f_1129_0000(CpuState *c);  // MPU-401 reset
int f_1129_0037(CpuState *c);  // MPU-401 command with acknowledge
int f_1129_00CF(CpuState *c);  // MPU-401 data byte
int f_1129_0116(CpuState *c);  // MPU-401 data read
int f_113E_0002(CpuState *c);  // voice set-up
int f_113E_0056(CpuState *c);  // voice shutdown
int f_113E_007B(CpuState *c);  // start a clip of the bank
int f_113E_010D(CpuState *c);  // start the loaded clip
int f_113E_0178(CpuState *c);  // load a clip or the bank
int f_1255_0002(CpuState *c);  // OPL register write with its delays
int f_1258_000E(CpuState *c);  // OPL frequency registers of a note and bend
int f_1265_000E(CpuState *c);  // OPL driver set-up: detection and reset
int f_1265_0038(CpuState *c);  // OPL reset to the driver's defaults
int f_1265_00EE(CpuState *c);  // OPL rhythm mode on or off
int f_1265_016B(CpuState *c);  // OPL wave select on or off
int f_1265_01C7(CpuState *c);  // OPL pitch-bend range
int f_1265_01F7(CpuState *c);  // OPL depth flags and note select
int f_1265_022C(CpuState *c);  // OPL voice timbre
int f_1265_02FF(CpuState *c);  // OPL voice volume
int f_1265_03A3(CpuState *c);  // OPL voice pitch bend
int f_1265_0400(CpuState *c);  // OPL note on
int f_1265_04DF(CpuState *c);  // OPL note off
int f_1265_0568(CpuState *c);  // OPL default timbres into every slot
int f_1265_065A(CpuState *c);  // OPL one slot parameter
int f_1265_0696(CpuState *c);  // OPL slot parameters from words
int f_1265_0702(CpuState *c);  // OPL slot parameters from bytes
int f_1265_0752(CpuState *c);  // OPL register of one slot parameter
int f_1265_07FD(CpuState *c);  // OPL full slot write
int f_1265_0852(CpuState *c);  // OPL slot output level (40h)
int f_1265_093F(CpuState *c);  // OPL register 08h
int f_1265_0972(CpuState *c);  // OPL slot feedback and connection (C0h)
int f_1265_09E4(CpuState *c);  // OPL slot attack and decay (60h)
int f_1265_0A3C(CpuState *c);  // OPL slot sustain and release (80h)
int f_1265_0A94(CpuState *c);  // OPL slot modulation and multiplier (20h)
int f_1265_0B5E(CpuState *c);  // OPL register BDh
int f_1265_0BCD(CpuState *c);  // OPL slot waveform (E0h)
int f_1265_0C1B(CpuState *c);  // OPL retune a voice
int f_1265_0C5A(CpuState *c);  // OPL chip detection by its timer 1
int f_1337_0021(CpuState *c);  // program timer channel 0 with the divisor in AX
int f_1337_0030(CpuState *c);  // interrupt flag off or on
int f_1337_0040(CpuState *c);  // music timer rate
int f_1337_0064(CpuState *c);  // music timer install
int f_1337_00AC(CpuState *c);  // music timer remove
int f_1337_00C4(CpuState *c);  // ticks until the music tick
int f_1337_00D3(CpuState *c);  // music timer interrupt handler
int f_159E_03A5(CpuState *c);  // driver: port, interrupt, initialise, status address
int f_159E_03DF(CpuState *c);  // driver: speaker on or off
int f_159E_03EF(CpuState *c);  // driver: status address
int f_159E_0403(CpuState *c);  // driver: stop
int f_159E_040C(CpuState *c);  // driver: terminate
int f_159E_0415(CpuState *c);  // driver: start recording
int f_159E_0432(CpuState *c);  // driver: start playing
int f_159E_0446(CpuState *c);  // driver: pause
int f_159E_044F(CpuState *c);  // driver: continue
int f_159E_0458(CpuState *c);  // driver: break a voice loop

// A data byte to the MPU-401, through its ready wait.
inline void mpu_write(CpuState *c, uint8_t byte) { game_call(c, f_1129_00CF, 0x1129, 0x00CF, {byte}); }

// The FM driver's voice volume, note on and note off.
inline void fm_volume(CpuState *c, uint16_t voice, uint16_t volume) {
  game_call(c, f_1265_02FF, 0x1265, 0x02FF, {voice, volume});
}
inline void fm_note_on(CpuState *c, uint16_t voice, uint16_t note) {
  game_call(c, f_1265_0400, 0x1265, 0x0400, {voice, note});
}
inline void fm_note_off(CpuState *c, uint16_t voice) { game_call(c, f_1265_04DF, 0x1265, 0x04DF, {voice}); }

// The payload bytes an FM sequencer event of `code` reads.
uint16_t fm_event_payload_bytes(uint16_t code);

// Takes over the block of `song` when the music interrupt is reading it, so
// that releasing it frees nothing until the music stops; false, with the
// block left to the caller, for any other song.
bool music_hold_song(CpuState *c, FarPtr song);
