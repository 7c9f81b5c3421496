// The start-up loader: "kez.dat" (palette, movement paths, fonts, Hangul
// glyph sets), the Hangul scratch and work buffer, the high-score table,
// then the sprite directory and the animation links.
#include <stdexcept>
#include <string>

#include "game/crt_calls.h"
#include "game/flow/flow.h"
#include "game/system/system.h"
#include "game/system/system_vars.h"
#include "runtime/crt.h"

namespace {

constexpr uint16_t kSeekEnd = 2;
constexpr uint16_t kPaletteBytes = 768;
constexpr uint16_t kSpriteDirRecordBytes = 6;
// The directory sits at the end of vsprite.pat, with 6 bytes per sprite.
constexpr int32_t kSpriteDirBytes = sysv::kSpriteCount * kSpriteDirRecordBytes;
// The file-search record, kept on an even stack.
constexpr uint16_t kFindRecordRoom = (kFindDataBytes + 1) & ~1;
// 4,000 paragraphs are 64,000 bytes.
constexpr uint16_t kWorkBufferParas = 4000;
constexpr uint16_t kBuiltinLevel = 5;
constexpr int32_t kBuiltinScoreStep = 10000;
// Start-up failures end the program with a failure status.
constexpr int16_t kStartupFailure = 1;

[[noreturn]] void fail(CpuState *c, const char *message) {
  crt_puts(c, guest_stack_text(c, message));
  crt_exit(c, kStartupFailure);
  // Reached only if exit returns.
  throw std::logic_error("exit returned");
}

FarPtr alloc_or_fail(CpuState *c, uint16_t bytes) {
  FarPtr p = crt_fmalloc(c, bytes);
  if (far_is_null(p)) fail(c, "MEMORY ALLOCATION ERROR");
  return p;
}

FarPtr open_file(CpuState *c, const char *name, const char *mode) {
  uint16_t frame = c->sp;
  FarPtr n = guest_stack_text(c, name);
  FarPtr m = guest_stack_text(c, mode);
  FarPtr f = crt_fopen(c, n, m);
  // The two strings are on the guest stack only for the call. The handle is stored even when null
  // so the caller can test it.
  c->sp = frame;
  sysv::data_file.set(f);
  return f;
}

void read_into(CpuState *c, FarPtr dst, uint16_t bytes) { crt_fread(c, dst, bytes, 1, sysv::data_file.get()); }

void read_paths(CpuState *c) {
  for (int i = 0; i < sysv::kPathCount; ++i) {
    GuestLoc row = sysv::path_tables.row(static_cast<uint32_t>(i));
    read_into(c, row.ptr(), 1);
    // The row's first byte gives the point count in its low 7 bits, and each coordinate is a
    // 16-bit word. For example, 8Ah gives 10 points, so 20 bytes each for the xs and the ys.
    uint16_t bytes = static_cast<uint16_t>((GuestU8{row}.get() & 0x7F) * 2);
    // The far pointers to the xs and ys sit at bytes 1 and 5 of the row.
    GuestFar xs{row.at(1)}, ys{row.at(5)};
    xs.set(alloc_or_fail(c, bytes));
    ys.set(alloc_or_fail(c, bytes));
    read_into(c, xs.get(), bytes);
    read_into(c, ys.get(), bytes);
  }
}

void read_jamo_sets(CpuState *c, GuestLoc base, int sets, uint16_t set_bytes) {
  // The glyph sets are stored back to back, set s at s × set_bytes.
  for (int s = 0; s < sets; ++s) read_into(c, base.at(uint32_t(s) * set_bytes).ptr(), set_bytes);
}

void load_main_data(CpuState *c) {
  sysv::font_small.set(alloc_or_fail(c, sysv::kFontSmallBytes));
  sysv::font_large.set(alloc_or_fail(c, sysv::kFontLargeBytes));
  sysv::palette.set(alloc_or_fail(c, kPaletteBytes));
  if (far_is_null(open_file(c, "kez.dat", "rb"))) fail(c, "kez.dat file not found !!\n");
  // These reads must follow the file's order: palette, paths, small font, large font, then the
  // initial, medial and final sets.
  read_into(c, sysv::palette.get(), kPaletteBytes);
  read_paths(c);
  read_into(c, sysv::font_small.get(), sysv::kFontSmallBytes);
  read_into(c, sysv::font_large.get(), sysv::kFontLargeBytes);
  read_jamo_sets(c, sysv::jamo_initial, sysv::kJamoInitialSets, sysv::kJamoInitialSetBytes);
  read_jamo_sets(c, sysv::jamo_medial, sysv::kJamoMedialSets, sysv::kJamoMedialSetBytes);
  read_jamo_sets(c, sysv::jamo_final, sysv::kJamoFinalSets, sysv::kJamoFinalSetBytes);
  crt_fclose(c, sysv::data_file.get());
  FarPtr scratch = alloc_or_fail(c, 2);
  // Both views share one 2-byte block.
  sysv::hangul_code_word.set(scratch);
  sysv::hangul_code_bytes.set(scratch);
  uint16_t frame = c->sp;
  c->sp = static_cast<uint16_t>(c->sp - 2);
  FarPtr seg_out{c->sp, c->ss};
  // DOS writes the new segment into the stack word. It is read back before the stack is restored.
  uint16_t err = crt_dos_allocmem(c, kWorkBufferParas, seg_out);
  uint16_t work_seg = rd16(seg_out.seg, seg_out.off);
  c->sp = frame;
  if (err) fail(c, "MEMORY ALLOCATION ERROR");
  // The work buffer starts at offset 0 of its own segment.
  sysv::work_buffer.set(FarPtr{0, work_seg});
}

GuestLoc score_name(int entry) { return sysv::high_scores.row(uint32_t(entry)).at(4); }

void load_high_scores(CpuState *c) {
  for (int e = 0; e < sysv::kHighScoreCount; ++e)
    crt_fstrcpy(c, score_name(e).ptr(), GuestLoc{kDataSeg, sysv::kBuiltinNameOffsets[e]}.ptr());
  if (far_is_null(open_file(c, "score.dat", "rb"))) {
    for (int e = 0; e < sysv::kHighScoreCount; ++e) {
      GuestLoc row = sysv::high_scores.row(uint32_t(e));
      // Scores fall by 10,000 per entry. For example, entry 0 gets count × 10,000 and the last
      // entry gets 10,000.
      GuestU32{row}.set(static_cast<uint32_t>(crt_lmul(c, sysv::kHighScoreCount - e, kBuiltinScoreStep)));
      GuestU8{row.at(16)}.set(kBuiltinLevel);
    }
    return;
  }
  // The table's records are read whole, overwriting the built-in names and scores.
  crt_fread(c, sysv::high_scores.loc.ptr(), sysv::kHighScoreBytes, sysv::kHighScoreCount, sysv::data_file.get());
  crt_fclose(c, sysv::data_file.get());
  // A name that fills its field would be read past it wherever it is shown.
  for (int e = 0; e < sysv::kHighScoreCount; ++e) GuestU8{score_name(e).at(sysv::kHighScoreNameBytes - 1)}.set(0);
}

// The file must hold its directory and, before it, every sprite's stored
// bytes. A file that does not is there but damaged: the result is the line
// that says what does not fit, empty for a sound file.
std::string sprite_file_damage(CpuState *c) {
  uint16_t frame = c->sp;
  // Room for the search record is taken on the guest stack.
  c->sp = static_cast<uint16_t>(c->sp - kFindRecordRoom);
  FarPtr find{c->sp, c->ss};
  FarPtr name = guest_stack_text(c, "vsprite.pat");
  uint16_t found = crt_findfirst(c, name, 0, find);
  // The size is read from the record before the stack space is given back.
  uint32_t file_bytes = rd32(find.seg, static_cast<uint16_t>(find.off + kFindDataSize));
  c->sp = frame;
  // A nonzero result from findfirst means the lookup failed.
  if (found != 0) return "vsprite.pat is damaged: it cannot be looked up";
  if (file_bytes < uint32_t(kSpriteDirBytes))
    return "vsprite.pat is damaged: its sprite directory needs " + std::to_string(kSpriteDirBytes) +
           " bytes, the file has " + std::to_string(file_bytes);
  uint32_t stored = 0;
  for (int id = 0; id < sysv::kSpriteCount; ++id) {
    uint16_t packed = sysv::sprite_packed_size(id);
    stored += packed ? packed : sysv::sprite_pixel_bytes(id);
  }
  // Only the bytes before the directory can hold sprite data. The earlier check ensures this
  // subtraction cannot wrap.
  uint32_t room = file_bytes - uint32_t(kSpriteDirBytes);
  if (stored > room)
    return "vsprite.pat is damaged: its directory gives " + std::to_string(stored) + " bytes of sprites, only " +
           std::to_string(room) + " lie before it";
  return "";
}

void load_sprite_directory(CpuState *c) {
  if (far_is_null(open_file(c, "vsprite.pat", "rb"))) fail(c, "vsprite.pat file not found !!\n");
  // Seeks back from the end of the file to the start of the directory.
  crt_fseek(c, sysv::data_file.get(), -kSpriteDirBytes, kSeekEnd);
  for (int id = 0; id < sysv::kSpriteCount; ++id) {
    crt_fread(c, sysv::sprite_entry(id).ptr(), kSpriteDirRecordBytes, 1, sysv::data_file.get());
    rt_poll_tick(c, image_addr(0x116B, 0x0004));
  }
  crt_fclose(c, sysv::data_file.get());
  // The size check runs after the directory is read, because the stored sizes come from the
  // directory.
  std::string damage = sprite_file_damage(c);
  if (!damage.empty()) fail(c, damage.c_str());
  game_call(c, f_0000_0000, 0x0000, 0x0000);
}

}  // namespace

int f_116B_0004(CpuState *c) {
  // The main data comes first, then the scores, then the sprite directory. A failure in any step
  // ends the program before the next one runs.
  load_main_data(c);
  load_high_scores(c);
  load_sprite_directory(c);
  return guest_retf(c);
}
