/*
 * Takes the machine from reset to the game's main routine and back. machine_start clears memory
 * and the VGA, places the image at kLoadSeg, then sets up DOS, the heap and the registrations.
 * machine_run depends on all of these: build_args allocates from the heap, and far_call finds main
 * among the registered routines. machine_run points DS, ES and SS at the image's data segment,
 * zeroes the uninitialised data, pushes the argument words and calls main. The run ends when main
 * returns, with AX as the status, or when on_exit_request throws RtExitRequest, which machine_run
 * catches.
 */
#include "runtime/machine.h"

#include <cstdio>
#include <cstring>

#include "runtime/blit.h"
#include "runtime/cpu.h"
#include "runtime/crt.h"
#include "runtime/dos.h"
#include "runtime/heap.h"
#include "runtime/image.h"
#include "runtime/loader.h"
#include "runtime/memory.h"
#include "runtime/registry.h"
#include "runtime/unwind.h"
#include "runtime/vga.h"

int g_exit_code;
void (*machine_register_all)();

namespace {

constexpr uint16_t kMainOff = 0x0175;
constexpr uint16_t kStackTop = 0x2CBE;
// The uninitialised data runs from DS:2174h up to but not including DS:24C0h, 844 bytes in all.
constexpr uint16_t kBssStart = 0x2174;
constexpr uint16_t kBssEnd = 0x24C0;
constexpr uint32_t kArgBlockBytes = 512;
// Texts begin here unless the pointer table is longer: 15 arguments need 4 × 17 = 68 bytes of
// pointers, so their texts then start at 44h.
constexpr uint16_t kArgTextStart = 0x40;
constexpr int kArgMaxTokens = 14;
constexpr size_t kTailCopyChars = 127;
constexpr uint16_t kFarPtrBytes = 4;
constexpr const char *kArgv0 = "C:\\KEZ\\KEZ.EXE";

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

// Splits the tail, cut to what the DOS program's 128-byte buffer holds.
int split_tail(const char *tail, char *copy, const char *tokens[]) {
  std::strncpy(copy, tail ? tail : "", kTailCopyChars);
  // strncpy leaves no terminator when the tail has 127 characters or more.
  copy[kTailCopyChars] = '\0';
  int n = 0;
  for (char *p = copy; *p && n < kArgMaxTokens;) {
    if (is_blank(*p)) {
      ++p;
      continue;
    }
    tokens[n++] = p;
    while (*p && !is_blank(*p)) ++p;
    // Ends the token in place and steps past the blank; at the string's end p stays on the zero,
    // so the loop stops.
    if (*p) *p++ = '\0';
  }
  return n;
}

void wr_far_ptr(uint16_t seg, uint16_t at, uint16_t off, uint16_t ptr_seg) {
  wr16(seg, at, off);
  wr16(seg, static_cast<uint16_t>(at + 2), ptr_seg);
}

// Writes the text with its zero byte; returns the offset behind it.
uint16_t wr_text(uint16_t seg, uint16_t at, const char *s) {
  for (;; ++s) {
    wr8(seg, at++, static_cast<uint8_t>(*s));
    if (!*s) return at;
  }
}

void machine_set_registers(CpuState *c) {
  std::memset(c, 0, sizeof *c);
  c->ds = c->es = c->ss = static_cast<uint16_t>(g_load_seg + kImageDataSeg);
  c->sp = kStackTop;
  c->ifl = 1;
}

void machine_clear_bss(const CpuState *c) {
  for (uint16_t off = kBssStart; off < kBssEnd; ++off) wr8(c->ds, off, 0);
}

}  // namespace

ArgBlock build_args(const char *tail) {
  uint16_t seg = heap_alloc_paras(kArgBlockBytes);
  // Without a block the writes would land in the interrupt vector table.
  if (!seg) return ArgBlock{0, 0, 0, 0, 0};
  char copy[kTailCopyChars + 1];
  const char *args[kArgMaxTokens + 1] = {kArgv0};
  // argv[0] is always the fixed path, so a tail " -a  b" gives the tokens -a and b and argc 3.
  uint16_t argc = static_cast<uint16_t>(1 + split_tail(tail, copy, args + 1));
  uint16_t table_end = static_cast<uint16_t>(kFarPtrBytes * (argc + 2));
  // With every token taken the table would run into the first text.
  uint16_t text = table_end > kArgTextStart ? table_end : kArgTextStart;
  for (uint16_t k = 0; k < argc; ++k) {
    wr_far_ptr(seg, static_cast<uint16_t>(kFarPtrBytes * k), text, seg);
    text = wr_text(seg, text, args[k]);
  }
  uint16_t envp = static_cast<uint16_t>(kFarPtrBytes * (argc + 1));
  wr_far_ptr(seg, static_cast<uint16_t>(kFarPtrBytes * argc), 0, 0);
  wr_far_ptr(seg, envp, 0, 0);
  return ArgBlock{argc, 0, seg, envp, seg};
}

void on_exit_request(int status) {
  g_exit_code = status;
  throw RtExitRequest{status};
}

int machine_start(const char *exe_path, const char *game_dir, const char *tail, bool verbose) {
  mem_reset();
  vga_reset(&g_vga);
  LoadInfo info;
  if (mz_load(exe_path, kLoadSeg, tail, &info) != 0) return 1;
  if (verbose)
    std::fprintf(stderr, "loaded %s at %04X: %u bytes, %u relocs; heap %04X-9FFF\n",
                 info.builtin ? "the built-in image" : exe_path,
                 kLoadSeg, static_cast<unsigned>(info.image_bytes), static_cast<unsigned>(info.relocs),
                 info.heap_start);
  dos_init(game_dir);
  heap_init(info.heap_start, kDosMemTop);
  if (machine_register_all) machine_register_all();
  return 0;
}

int machine_run(const char *tail) {
  CpuState *c = &g_cpu;
  dos_exit_hook = on_exit_request;
  machine_set_registers(c);
  machine_clear_bss(c);
  ArgBlock a = build_args(tail);
  // Pushed in reverse so argc sits lowest, just above the return address far_call pushes, as a C
  // caller lays out main's arguments.
  for (uint16_t w : {a.envp_seg, a.envp_off, a.argv_seg, a.argv_off, a.argc}) push16(c, w);
  try {
    far_call(c, g_load_seg, kMainOff, 0, 0);
    // AX is read as signed: FFFFh gives -1, whose low byte makes the status FFh.
    g_exit_code = static_cast<int16_t>(c->ax);
  } catch (const RtExitRequest &) {
    // on_exit_request has already recorded the status.
  }
  return g_exit_code & 0xFF;
}
