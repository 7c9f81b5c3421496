// Shared by the story tests: every routine and blitter entry that a story
// sequence calls, taken over by recording fakes that write one line each
// into an event log, with scripted delay results and key changes.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "runtime/loader.h"
#include "tests/game/system/crt_stand_ins.h"
#include "tests/support/testkit.h"

namespace skit {

using Strings = std::vector<std::string>;

inline Strings &events() {
  static Strings log;
  return log;
}

template <typename... A>
std::string fmt(const char *f, A... a) {
  char buf[96];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

// The sprite id of a directory entry's far address; -1 for a record elsewhere.
inline int sprite_id_at(uint16_t off, uint16_t seg) {
  GuestLoc dir = sysv::sprite_dir.loc;
  if (seg != dir.seg() || off < dir.off || (off - dir.off) % sysv::kSpriteEntryBytes) return -1;
  return (off - dir.off) / sysv::kSpriteEntryBytes;
}

inline std::string page() { return fmt("%04X", sysv::draw_page.get()); }

// The indexes of the set flags, each after a blank.
inline std::string flagged(GuestLoc flags, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    if (GuestU8{flags.at(uint32_t(i))}.get()) out += " " + std::to_string(i);
  return out;
}

struct Script {
  // Result of each delay by units; may also change the key state.
  std::function<uint16_t(uint16_t)> delay = [](uint16_t) { return uint16_t(0); };
  // Runs for every sprite drawn with blit_sprite (after it is logged).
  std::function<void(CpuState *)> on_sprite;
  // Runs after every event is logged.
  std::function<void(const std::string &)> on_event;
};

inline Script &script() {
  static Script s;
  return s;
}

inline void log(const std::string &e) {
  events().push_back(e);
  if (script().on_event) script().on_event(e);
}

inline void log_sprite(const char *kind, CpuState *c, int ptr_arg) {
  int16_t x = static_cast<int16_t>(farg16(c, 0)), y = static_cast<int16_t>(farg16(c, 1));
  int id = sprite_id_at(farg16(c, ptr_arg), farg16(c, ptr_arg + 1));
  std::string what = id < 0 ? std::string("scratch") : std::to_string(id);
  std::string e = fmt("%s %s %d,%d @%s", kind, what.c_str(), x, y, page().c_str());
  if (ptr_arg == 3) e += fmt(" /%u", farg16(c, 2));
  log(e);
}

// Takes over the page, palette, delay and blitter calls. Swap toggles
// draw_page as the real one does.
inline void intercept_scene_calls() {
  script() = Script{};
  kit_intercept(0x04A4, 0x0CCA, 1).action = [](CpuState *c) { log(farg16(c, 0) ? "fade out" : "fade in"); };
  kit_intercept(0x04A4, 0x10D2, 1).action = [](CpuState *c) { log(fmt("clear %u @%s", farg16(c, 0), page().c_str())); };
  kit_intercept(0x04A4, 0x1121, 1).action = [](CpuState *c) { log(fmt("copy %04X>%s", farg16(c, 0), page().c_str())); };
  kit_intercept(0x04A4, 0x1107, 0).action = [](CpuState *) {
    sysv::draw_page.set(sysv::draw_page.get() ^ 0x0400);
    log("swap");
  };
  kit_intercept(0x0E0C, 0x0261, 1).action = [](CpuState *c) {
    log(fmt("pause %u", farg16(c, 0)));
    c->ax = script().delay(farg16(c, 0));
  };
  kit_intercept(0x10A7, 0x070C, 0).action = [](CpuState *) { log("show @" + page()); };
  kit_intercept(0x10A7, 0x002D, 4).action = [](CpuState *c) {
    log_sprite("sprite", c, 2);
    if (script().on_sprite) script().on_sprite(c);
  };
  kit_intercept(0x10A7, 0x01A7, 4).action = [](CpuState *c) { log_sprite("mono", c, 2); };
  kit_intercept(0x10A7, 0x030D, 4).action = [](CpuState *c) { log_sprite("opaque", c, 2); };
  kit_intercept(0x10A7, 0x061C, 5).action = [](CpuState *c) { log_sprite("shrunk", c, 3); };
}

// Takes the picture scene over: it logs the picture and, as the real one
// does, leaves the other display page to be drawn into.
inline void intercept_picture_scene() {
  kit_intercept(0x0EFF, 0x0C27, 3).action = [](CpuState *c) {
    EXPECT_EQ(farg16(c, 0), 160);
    EXPECT_EQ(farg16(c, 1), 100);
    sysv::draw_page.set(sysv::draw_page.get() ^ 0x0400);
    log(fmt("picture %u", farg16(c, 2)));
  };
}

// A fresh machine with the built-in image, every routine registered, the
// run-time library's memory routines doing their work and the scene calls
// taken over; the log is empty.
inline void reset() {
  kit_reset();
  ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
  recomp_register_all();
  crt_stand_ins();
  events().clear();
  intercept_scene_calls();
}

// Every event that starts with one of the prefixes, in order.
inline Strings only(const Strings &log, std::initializer_list<const char *> prefixes) {
  Strings out;
  for (const std::string &e : log)
    for (const char *p : prefixes)
      if (e.rfind(p, 0) == 0) {
        out.push_back(e);
        break;
      }
  return out;
}

inline size_t count(const Strings &log, const std::string &prefix) {
  size_t n = 0;
  for (const std::string &e : log) n += e.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace skit
