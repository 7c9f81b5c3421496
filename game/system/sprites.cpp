// Sprites live in "vsprite.pat" and are loaded per screen into far-heap
// blocks named by the sprite directory; packed sprites pass through the
// work buffer and the run-length decoder.
#include <algorithm>
#include <stdexcept>

#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/sound/sound.h"
#include "game/sound/sound_vars.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"

// Holds the offset just past the packed bytes while a packed sprite is decoded, and kRleNoLimit
// otherwise. This keeps the decoder inside what was actually read.
uint32_t g_rle_input_end = kRleNoLimit;

namespace {

constexpr uint16_t kSeekCurrent = 1;
constexpr uint16_t kLoadErrorY = 100;
constexpr uint16_t kLoadErrorColour = 0x0101;

[[noreturn]] void sprite_alloc_failed(CpuState *c) {
  page_swap(c);
  FarPtr msg = guest_stack_text(c, "MEMORY ALLOCATION ERROR-Dest");
  text_draw8(c, 0, kLoadErrorY, kLoadErrorColour, msg);
  quit_normally(c);
  // Reached only if the quit routine returns.
  throw std::logic_error("quit routine returned");
}

// The file vanished after start-up: say so, then leave through the quit
// routine so that the high scores are still written.
[[noreturn]] void sprite_file_gone(CpuState *c) {
  crt_puts(c, guest_stack_text(c, "vsprite.pat file not found !!\n"));
  quit_normally(c);
  throw std::logic_error("quit routine returned");
}

void load_packed(CpuState *c, int id, FarPtr pixels, uint16_t size) {
  uint16_t packed = sysv::sprite_packed_size(id);
  // The work buffer holds 64,000 bytes; a larger packed size would overrun it.
  uint16_t readable = std::min(packed, sysv::kWorkBufferBytes);
  FarPtr work = sysv::work_buffer.get();
  crt_fread(c, work, readable, 1, sysv::data_file.get());
  // The unread tail is skipped so the file stays positioned at the next sprite's data.
  if (readable < packed) crt_fseek(c, sysv::data_file.get(), packed - readable, kSeekCurrent);
  g_rle_input_end = uint32_t(work.off) + readable;
  // The 32-bit output count goes as size in the low word and 0 in the high word.
  game_call(c, f_116B_0DE9, 0x116B, 0x0DE9, {work.off, work.seg, pixels.off, pixels.seg, size, 0});
  g_rle_input_end = kRleNoLimit;
}

void release_if_live(CpuState *c, GuestFar ptr) {
  FarPtr p = ptr.get();
  // A block whose size reads as 0 is treated as not live. Zeroing the pointer after the free makes
  // a second release do nothing.
  if (crt_fmsize(c, p) == 0) return;
  crt_ffree(c, p);
  ptr.set(FarPtr{0, 0});
}

}  // namespace

int f_116B_05F9(CpuState *c) {
  uint16_t frame = c->sp;
  int wanted = 0;
  // Wanted sprites are counted first so the read loop can stop after the last one instead of
  // seeking through the rest of the file.
  for (int id = 0; id < sysv::kSpriteCount; ++id) {
    if (sysv::sprite_wanted_flag(id).get()) ++wanted;
    rt_poll_tick(c, image_addr(0x116B, 0x05F9));
  }
  FarPtr name = guest_stack_text(c, "vsprite.pat");
  FarPtr mode = guest_stack_text(c, "rb");
  sysv::data_file.set(crt_fopen(c, name, mode));
  if (far_is_null(sysv::data_file.get())) sprite_file_gone(c);
  int loaded = 0;
  for (int id = 0; id < sysv::kSpriteCount && loaded != wanted; ++id) {
    rt_poll_tick(c, image_addr(0x116B, 0x05F9));
    uint16_t size = sysv::sprite_pixel_bytes(id);
    uint16_t packed = sysv::sprite_packed_size(id);
    if (!sysv::sprite_wanted_flag(id).get()) {
      // Sprites are stored in id order, so an unwanted one is stepped over by its stored size: the
      // packed size, or the raw size when the packed size is 0.
      crt_fseek(c, sysv::data_file.get(), packed ? packed : size, kSeekCurrent);
      continue;
    }
    FarPtr pixels = crt_fmalloc(c, size);
    // The pointer is stored before the null check, so a failed allocation leaves null in the
    // sprite's slot.
    sysv::sprite_pixels(id).set(pixels);
    if (far_is_null(pixels)) sprite_alloc_failed(c);
    if (packed == 0)
      crt_fread(c, pixels, size, 1, sysv::data_file.get());
    else
      load_packed(c, id, pixels, size);
    ++loaded;
  }
  crt_fclose(c, sysv::data_file.get());
  c->sp = static_cast<uint16_t>(frame + 4);
  return 0;
}

int f_116B_0DE9(CpuState *c) {
  FarPtr src{farg16(c, 0), farg16(c, 1)};
  FarPtr dst{farg16(c, 2), farg16(c, 3)};
  int32_t count = static_cast<int32_t>(farg16(c, 4) | (uint32_t(farg16(c, 5)) << 16));
  do {
    uint8_t ctl = rd8(src.seg, src.off);
    int32_t n = ctl & 0x7F;
    // With bit 7 set, a packet is the control byte plus one value repeated n times. Otherwise it
    // is the control byte plus n literal bytes. For example, 83h takes 2 input bytes and 03h takes
    // 4.
    uint32_t packet = (ctl & 0x80) ? 2 : 1 + uint32_t(n);
    // The whole packet is checked against the input end before any of its bytes are used.
    if (uint32_t(src.off) + packet > g_rle_input_end) {
      // Packed input ended early: the rest of the sprite stays 0.
      if (count > 0) crt_fmemset(c, dst, 0, static_cast<uint16_t>(count));
      break;
    }
    count -= n;
    // The last packet is clipped to what is left. For example, count 5 with n = 7 leaves count =
    // -2 and writes n = 5.
    if (count < 0) n = std::max<int32_t>(0, n + count);
    if (ctl & 0x80)
      crt_fmemset(c, dst, rd8(src.seg, static_cast<uint16_t>(src.off + 1)), static_cast<uint16_t>(n));
    else
      crt_fmemmove(c, dst, far_add(src, 1), static_cast<uint16_t>(n));
    src = far_add(src, static_cast<uint16_t>(packet));
    dst = far_add(dst, static_cast<uint16_t>(n));
    rt_poll_tick(c, image_addr(0x116B, 0x0DE9));
  } while (count > 0);
  return guest_retf(c);
}

int f_04A4_11DF(CpuState *c) {
  // Every slot is released and the wanted flags are cleared, so the next screen's load starts with
  // no sprite wanted.
  for (int id = 0; id < sysv::kSpriteCount; ++id) {
    release_if_live(c, sysv::sprite_pixels(id));
    rt_poll_tick(c, image_addr(0x04A4, 0x11DF));
  }
  crt_fmemset(c, sysv::sprite_wanted.ptr(), 0, sysv::kSpriteCount);
  return guest_retf(c);
}

int f_04A4_125E(CpuState *c) {
  for (int n = 0; n < sndv::kSongCount; ++n) {
    GuestFar song = sndv::song_block(n);
    // When music_hold_song reports true, the pointer is only zeroed and the block is not freed.
    if (music_hold_song(c, song.get()))
      song.set(FarPtr{0, 0});
    else
      release_if_live(c, song);
    rt_poll_tick(c, image_addr(0x04A4, 0x125E));
  }
  crt_fmemset(c, sndv::song_wanted.ptr(), 0, sndv::kSongCount);
  return guest_retf(c);
}

int f_04A4_11C6(CpuState *c) {
  sprites_free(c);
  songs_free(c);
  return guest_retf(c);
}
