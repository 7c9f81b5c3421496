#include "game/cheats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/flow/flow_vars.h"
#include "game/player/player_vars.h"
#include "game/sound/sound_vars.h"
#include "host/audio.h"
#include "host/enhanced_music.h"
#include "host/platform.h"
#include "runtime/memory.h"
#include "runtime/registry.h"

namespace {

// Image segments and offsets of the watched routines and of those the
// replacements call.
constexpr uint16_t kSoundSeg = 0x030C;
constexpr uint16_t kSongStart = 0x002C;
constexpr uint16_t kMusicStop = 0x0475;
constexpr uint16_t kSoundEffect = 0x1511;
constexpr uint16_t kFlowSeg = 0x0000;
constexpr uint16_t kTitleScreen = 0x0B00;
constexpr uint16_t kMainMenu = 0x0E9D;
constexpr uint16_t kDrawFrame = 0x1D38;
constexpr uint16_t kShipSeg = 0x0D81;
constexpr uint16_t kShipHit = 0x0562;
constexpr uint16_t kShipDestroyed = 0x0514;
constexpr uint16_t kFmSeg = 0x1265;
constexpr uint16_t kFmNoteOn = 0x0400;
constexpr uint16_t kFmNoteOff = 0x04DF;
constexpr uint16_t kTimerSeg = 0x0E0C;
constexpr uint16_t kSpeakerTone = 0x0090;
// Return offsets inside the sound-effect routine, where its own calls sat.
constexpr uint16_t kRetNoteOff = 0x155D;
constexpr uint16_t kRetNoteOn = 0x156D;
constexpr uint16_t kRetTone = 0x169E;

constexpr uint16_t kRetfBytes = 4;
constexpr uint16_t kEffectShot = 0;
constexpr uint16_t kEffectHit = 1;
constexpr uint16_t kShotVoice = 8;
constexpr uint16_t kShotNote = 60;
constexpr uint16_t kHitBeepHz = 400;

struct DrumNote {
  uint16_t voice;
  uint16_t note;
};
constexpr DrumNote kHitDrums[] = {{6, 36}, {8, 32}, {9, 60}};
// Operator output levels set to full after the hit's drums.
constexpr int kHitLevelRegs[] = {0x50, 0x53, 0x52, 0x54, 0x55};

int g_in_menu = 1;
int infinite_shield;
int cheat_progress;
int cheat_group;

// ---- guest variables ----

// The music variables as the game's code reaches them: through its segment
// slots, read with the DS it is running with.
uint8_t hook_music_song(const CpuState *c) {
  uint16_t seg = rd16(c->ds, sndv::data_seg_slot.loc.off);
  return rd8(seg ? seg : c->es, sndv::music_song.loc.off);
}

uint8_t hook_music_device(const CpuState *c) {
  return rd8(rd16(c->ds, sndv::far_seg_slot.loc.off), sndv::music_device.loc.off);
}

void refill_shield() {
  flowv::option_shield.set(plyv::kShieldFull);
  plyv::player_shield.set(plyv::kShieldFull);
}

// ---- the replaced sound effects ----

uint16_t sound_ret_seg() { return guest_seg(kSoundSeg); }

// Note off then note on of one FM voice, as the effect routine calls them;
// leaves the two argument words on the stack.
void fm_retrigger(CpuState *c, uint16_t voice, uint16_t note) {
  push16(c, voice);
  rt_call_far(c, nullptr, kFmSeg, kFmNoteOff, sound_ret_seg(), kRetNoteOff);
  wr16(c->ss, c->sp, note);
  push16(c, voice);
  rt_call_far(c, nullptr, kFmSeg, kFmNoteOn, sound_ret_seg(), kRetNoteOn);
}

// An FM shot: voice 8 struck with note 60.
void effect_shot(CpuState *c, uint16_t entry_sp) {
  c->si = kShotVoice;
  fm_retrigger(c, kShotVoice, kShotNote);
  c->sp = static_cast<uint16_t>(entry_sp + kRetfBytes);
}

// The speaker beep (its flag first, so the tone is not kept as the music's
// note), then on FM three drum notes at full level.
void effect_hit(CpuState *c, uint16_t entry_sp) {
  wr8(c->ds, sndv::beep_pending.loc.off, 1);
  push16(c, kHitBeepHz);
  rt_call_far(c, nullptr, kTimerSeg, kSpeakerTone, sound_ret_seg(), kRetTone);
  c->sp = static_cast<uint16_t>(c->sp + 2);
  if (hook_music_device(c) == sndv::kDeviceAdlib) {
    for (const DrumNote &d : kHitDrums) {
      fm_retrigger(c, d.voice, d.note);
      c->sp = static_cast<uint16_t>(c->sp + 4);
    }
    for (int reg : kHitLevelRegs) audio_opl_write(reg, 0);
  }
  c->sp = static_cast<uint16_t>(entry_sp + kRetfBytes);
}

int sound_call(CpuState *c, uint16_t off) {
  if (off == kMusicStop) {
    enhanced_music_stop();
  } else if (off == kSongStart) {
    enhanced_music_play_track(hook_music_song(c));
  } else if (off == kSoundEffect && g_program_loaded) {
    uint16_t effect = rd16(c->ss, static_cast<uint16_t>(c->sp + kRetfBytes));
    bool shot = effect == kEffectShot && hook_music_device(c) == sndv::kDeviceAdlib;
    if (!shot && effect != kEffectHit) return 0;
    uint16_t si = c->si, di = c->di, sp = c->sp;
    if (shot)
      effect_shot(c, sp);
    else
      effect_hit(c, sp);
    c->si = si;
    c->di = di;
    return 1;
  }
  return 0;
}

// ---- menus, frames and the ship ----

void flow_call(uint16_t off) {
  if (off == kTitleScreen || off == kMainMenu) {
    g_in_menu = 1;
  } else if (off == kDrawFrame) {
    g_in_menu = 0;
    if (infinite_shield && g_program_loaded) refill_shield();
  }
}

int ship_call(CpuState *c, uint16_t off) {
  if (off != kShipHit && off != kShipDestroyed) return 0;
  if (g_program_loaded) {
    if (off == kShipHit) plyv::player_flash.set(plyv::kFlashWhite);
    plyv::player_shield.set(plyv::kShieldFull);
  }
  c->sp = static_cast<uint16_t>(c->sp + kRetfBytes);
  return 1;
}

// ---- the key sequence ----

// Eight directions, then one key of each group in either order.
enum KeySym { kKeyForeign, kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyFire, kKeyBomb };
constexpr KeySym kDirections[] = {kKeyUp, kKeyUp, kKeyDown, kKeyDown, kKeyLeft, kKeyRight, kKeyLeft, kKeyRight};
constexpr int kDirectionPresses = 8;
constexpr int kSequenceLength = 10;
constexpr int kRuleWidth = 55;

// The presses since the last foreign key, newest last; only the latest
// nine can begin a sequence that a tenth completes.
KeySym g_presses[kSequenceLength - 1];
int g_press_count;

KeySym key_sym(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8:
      return kKeyUp;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2:
      return kKeyDown;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4:
      return kKeyLeft;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6:
      return kKeyRight;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_D:
      return kKeyFire;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_C:
      return kKeyBomb;
    default:
      return kKeyForeign;
  }
}

bool is_group(KeySym k) { return k == kKeyFire || k == kKeyBomb; }

// Whether the presses `keys[0..n)` are the first n presses of the sequence.
bool sequence_starts_with(const KeySym *keys, int n) {
  for (int i = 0; i < n; ++i) {
    bool ok = i < kDirectionPresses ? keys[i] == kDirections[i]
                                    : is_group(keys[i]) && (i == kDirectionPresses || keys[i] != keys[i - 1]);
    if (!ok) return false;
  }
  return true;
}

// The longest start of the sequence that the latest presses form.
int matched_length(const KeySym *keys, int count) {
  for (int n = std::min(count, kSequenceLength); n > 0; --n)
    if (sequence_starts_with(keys + count - n, n)) return n;
  return 0;
}

void sequence_reset() {
  cheat_progress = 0;
  g_press_count = 0;
}

void sequence_complete() {
  infinite_shield = 1;
  if (g_program_loaded) refill_shield();
  cheat_play_sound();
  char rule[kRuleWidth + 1];
  std::fill(rule, rule + kRuleWidth, '=');
  rule[kRuleWidth] = '\0';
  std::fprintf(stderr, "\n%s\n[CHEAT] Key sequence entered: infinite shield enabled\n%s\n\n", rule, rule);
  sequence_reset();
}

// ---- the chime ----

struct ChimeNote {
  double hz;
  int samples;
};
constexpr ChimeNote kChimeNotes[] = {{523.25, 1543}, {659.25, 1543}, {783.99, 1543}, {1046.5, 4851}};
constexpr double kAttackSamples = 110.25;
constexpr double kDecay = 3.5;
constexpr double kLevel = 90;
constexpr double kSilence = 128;
constexpr double kTwoPi = 6.283185307179586;

uint8_t g_chime_pcm[kChimeBytes];
bool g_chime_ready;

uint8_t chime_sample(double hz, int n, int count) {
  double t = n / double(kChimeRateHz);
  double wave = 0.7 * std::sin(kTwoPi * hz * t) + 0.2 * std::sin(kTwoPi * 2 * hz * t) +
                0.1 * std::sin(kTwoPi * 3 * hz * t);
  double envelope = std::min(n / kAttackSamples, 1.0) * std::exp(-kDecay * n / count) * kLevel;
  return static_cast<uint8_t>(std::clamp(wave * envelope + kSilence + 0.5, 0.0, 255.0));
}

}  // namespace

void cheat_init() {
  rt_call_hook = cheat_call_hook;
  platform_set_game_hooks([](int key) { cheat_on_key(static_cast<SDL_Scancode>(key)); }, cheat_poll);
  sequence_reset();
  cheat_group = 0;
  cheat_build_chime();
}

// Tested by image segment first: most calls leave after two comparisons.
int cheat_call_hook(CpuState *c, int, uint16_t seg, uint16_t off) {
  if (seg == kSoundSeg) return sound_call(c, off);
  if (seg == kFlowSeg) {
    flow_call(off);
    return 0;
  }
  if (infinite_shield && seg == kShipSeg) return ship_call(c, off);
  return 0;
}

void cheat_poll() {
  if (!infinite_shield || g_in_menu || !g_program_loaded) return;
  uint16_t shield = static_cast<uint16_t>(plyv::player_shield.get());
  if (shield < uint16_t(plyv::kShieldFull) || shield == uint16_t(plyv::kShieldDestroyed))
    plyv::player_shield.set(plyv::kShieldFull);
}

void cheat_on_key(SDL_Scancode key) {
  if (!g_in_menu) return;
  KeySym sym = key_sym(key);
  if (sym == kKeyForeign) {
    sequence_reset();
    return;
  }
  KeySym keys[kSequenceLength];
  int count = std::min(g_press_count, kSequenceLength - 1);
  std::copy(g_presses + g_press_count - count, g_presses + g_press_count, keys);
  keys[count++] = sym;
  cheat_progress = matched_length(keys, count);
  if (cheat_progress == kDirectionPresses + 1) cheat_group = sym;
  if (cheat_progress == kSequenceLength) {
    sequence_complete();
    return;
  }
  // Keep only what can still begin a sequence.
  g_press_count = std::min(count, kSequenceLength - 1);
  std::copy(keys + count - g_press_count, keys + count, g_presses);
}

void cheat_set_infinite_shield(int on) { infinite_shield = on; }
int cheat_is_infinite_shield() { return infinite_shield; }
void cheat_set_in_menu(int on) { g_in_menu = on; }

const uint8_t *cheat_build_chime() {
  if (g_chime_ready) return g_chime_pcm;
  uint8_t *out = g_chime_pcm;
  for (const ChimeNote &note : kChimeNotes)
    for (int n = 0; n < note.samples; ++n) *out++ = chime_sample(note.hz, n, note.samples);
  g_chime_ready = true;
  return g_chime_pcm;
}

void cheat_play_sound() { audio_voice_play(cheat_build_chime(), kChimeBytes, kChimeRateHz); }
