// Shared by the screen tests: every routine a screen calls outside the
// game flow is taken over by a fake that logs it in one line ("fade in",
// "sprite 201 24,66 A400", "text16 40,40 c3 'Level' A400"...), a poll that
// releases one frame per run and plays a key script, and the keyboard
// handler's effect on `last_scancode` and the key-down bit.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/flow/flow.h"
#include "game/flow/flow_vars.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "runtime/crt.h"
#include "tests/support/testkit.h"

namespace skit {

using Log = std::vector<std::string>;

struct Quit {};

inline std::string page_name(uint16_t page) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", page);
  return b;
}

// "104" for a directory entry, "square 21" for the title's own zoom entry.
inline std::string sprite_name(uint16_t off, uint16_t seg) {
  GuestLoc dir = sysv::sprite_dir.loc;
  if (seg == dir.seg() && off >= dir.off && off < dir.off + sysv::kSpriteCount * sysv::kSpriteEntryBytes)
    return std::to_string((off - dir.off) / sysv::kSpriteEntryBytes);
  return "square " + std::to_string(rd16(seg, off));
}

inline std::string flags_set(GuestLoc flags, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    if (GuestU8{flags.at(static_cast<uint32_t>(i))}.get()) s += " " + std::to_string(i);
  return s;
}

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    kit_load_all();
    log.clear();
    script.clear();
    polls = 0;
    hold_frames = false;
    each_poll = nullptr;
    sysv::draw_page.set(0xA400);
    sysv::work_buffer.set(FarPtr{0, 0x5000});
    for (int id = 0; id < sysv::kSpriteCount; ++id) size_sprite(id, 16, 16);
    fakes();
    kit_set_poll([this](CpuState *, uint32_t) { on_poll(); }, 20000);
  }

  void size_sprite(int id, uint16_t w, uint16_t h) {
    kit_sprite_size(id, w, h);
    sysv::sprite_pixels(id).set(FarPtr{0, 0x6000});
  }

  void on(uint16_t seg, uint16_t off, int nargs, std::function<std::string(CpuState *)> line) {
    KitFake &f = kit_intercept(seg, off, nargs);
    f.action = [this, line](CpuState *c) { log.push_back(line(c)); };
  }

  static std::string text(CpuState *c, const char *kind) {
    char b[64];
    std::snprintf(b, sizeof b, "%s %u,%u c%u '", kind, farg16(c, 0), farg16(c, 1), farg16(c, 2));
    return b + kit_peek_str(farg16(c, 4), farg16(c, 3), 200) + "' " + page_name(sysv::draw_page.get());
  }

  static std::string at(CpuState *c, const char *kind, int entry_arg) {
    return std::string(kind) + " " + sprite_name(farg16(c, entry_arg), farg16(c, entry_arg + 1)) + " " +
           std::to_string(farg16(c, 0)) + "," + std::to_string(farg16(c, 1)) + " " +
           page_name(sysv::draw_page.get());
  }

  void fakes() {
    on(0x04A4, 0x0CCA, 1, [](CpuState *c) { return std::string(farg16(c, 0) ? "fade out" : "fade in"); });
    on(0x04A4, 0x1121, 1, [](CpuState *c) { return "copy " + page_name(farg16(c, 0)); });
    on(0x04A4, 0x1107, 0, [](CpuState *) {
      sysv::draw_page.set(sysv::draw_page.get() ^ 0x0400);
      return std::string("swap");
    });
    on(0x04A4, 0x10D2, 1, [](CpuState *c) {
      return "clear " + std::to_string(farg16(c, 0)) + " " + page_name(sysv::draw_page.get());
    });
    on(0x04A4, 0x11C6, 0, [](CpuState *) {
      for (int i = 0; i < sysv::kSpriteCount; ++i) sysv::sprite_wanted_flag(i).set(0);
      for (int i = 0; i < sndv::kSongCount; ++i) GuestU8{sndv::song_wanted.at(i)}.set(0);
      return std::string("free");
    });
    on(0x116B, 0x05F9, 0, [](CpuState *) { return "sprites" + flags_set(sysv::sprite_wanted, sysv::kSpriteCount); });
    on(0x030C, 0x16AA, 0, [](CpuState *) { return "songs" + flags_set(sndv::song_wanted, sndv::kSongCount); });
    on(0x030C, 0x002C, 0, [this](CpuState *c) {
      sndv::music_playing.set(song_starts);
      c->ax = song_starts;
      return "play " + std::to_string(sndv::music_song.get());
    });
    on(0x030C, 0x0475, 0, [](CpuState *) {
      sndv::music_playing.set(0);
      return std::string("stop");
    });
    on(0x113E, 0x0178, 1, [](CpuState *c) { return "voice load " + std::to_string(farg16(c, 0)); });
    on(0x113E, 0x010D, 0, [this](CpuState *) {
      sndv::voice_status.set(0xFFFF);
      voice_left = voice_polls;
      return std::string("voice play");
    });
    on(0x10A7, 0x002D, 4, [](CpuState *c) { return at(c, "sprite", 2); });
    on(0x10A7, 0x030D, 4, [](CpuState *c) { return at(c, "opaque", 2); });
    on(0x10A7, 0x061C, 5, [](CpuState *c) { return at(c, "shrunk", 3) + " x" + std::to_string(farg16(c, 2)); });
    on(0x10A7, 0x07AE, 6, [](CpuState *c) {
      return "scale " + sprite_name(farg16(c, 2), farg16(c, 3)) + " " + std::to_string(farg16(c, 0)) + "x" +
             std::to_string(farg16(c, 1));
    });
    on(0x10A7, 0x070C, 0, [this](CpuState *) {
      if (key_at_show) {
        press(key_at_show);
        key_at_show = 0;
      }
      return "show " + page_name(sysv::draw_page.get());
    });
    on(0x116B, 0x089D, 5, [](CpuState *c) { return text(c, "text8"); });
    on(0x116B, 0x091E, 5, [](CpuState *c) { return text(c, "text16"); });
    on(0x0D81, 0x0002, 0, [](CpuState *) { return std::string("player reset"); });
    on(0x0D24, 0x0006, 0, [](CpuState *) { return std::string("items clear"); });
    on(0x0FD8, 0x000E, 0, [](CpuState *) { return std::string("intro"); });
    on(0x04A4, 0x0C33, 0, [this](CpuState *) -> std::string {
      log.push_back("quit");
      throw Quit{};
    });
  }

  // One frame release per poll unless the gate is held; the clip ends
  // after `voice_polls` polls.
  void on_poll() {
    ++polls;
    if (each_poll) each_poll();
    if (!hold_frames) sysv::frame_wait.set(0);
    if (sndv::voice_status.get() && voice_left-- <= 0) sndv::voice_status.set(0);
    auto it = script.find(polls);
    if (it != script.end()) it->second();
  }

  // The keyboard handler's effect of a make and of a break code.
  static void press(uint8_t code) {
    sysv::last_scancode.set(code);
    sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() | sysv::kInputKeyDown));
  }
  static void release(uint8_t code) {
    sysv::last_scancode.set(static_cast<uint8_t>(code | 0x80));
    sysv::input_bits.set(static_cast<uint16_t>(sysv::input_bits.get() & ~sysv::kInputKeyDown));
  }
  void at_poll(int n, std::function<void()> fn) { script[n] = std::move(fn); }

  // Runs a screen routine; true when it ended the program through the quit routine.
  bool run(uint16_t off) {
    try {
      kit_call(0x0000, off);
    } catch (const Quit &) {
      return true;
    }
    return false;
  }

  // The lines of the log that start with `prefix`.
  Log only(const std::string &prefix) const {
    Log out;
    for (const std::string &s : log)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }

  // The log cut into frames, each ending with its "show".
  std::vector<Log> frames() const {
    std::vector<Log> out(1);
    for (const std::string &s : log) {
      out.back().push_back(s);
      if (s.rfind("show", 0) == 0) out.emplace_back();
    }
    return out;
  }

  Log log;
  std::map<int, std::function<void()>> script;
  int polls = 0;
  int voice_polls = 3, voice_left = 0;
  uint8_t song_starts = 1;
  bool hold_frames = false;
  // A key that comes in while the next frame is being drawn.
  uint8_t key_at_show = 0;
  std::function<void()> each_poll;
};

}  // namespace skit
