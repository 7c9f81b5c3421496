// Guest real-mode memory and the access rule that every guest read and
// write follows: the VGA window goes to the VGA, the ROM area drops writes,
// every byte stored is counted.
#pragma once
#include <cstdint>

constexpr uint32_t kRamSize = 0x110000;
constexpr uint32_t kVgaWindow = 0xA0000;
constexpr uint32_t kRomStart = 0xC0000;
constexpr uint32_t kRomEnd = 0x100000;

extern uint8_t ram[kRamSize];
extern uint32_t g_mem_writes;
// Load segment: 1000h until the loader sets it (0800h at start-up).
extern uint16_t g_load_seg;
// Set by the loader once a program's image is in memory; mem_reset clears it.
extern bool g_program_loaded;

uint8_t vga_mem_read(uint32_t offset);
void vga_mem_write(uint32_t offset, uint8_t v);

void mem_reset();

inline uint32_t lin_addr(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 4) + off; }

inline uint8_t mem_read_lin(uint32_t l) {
  if ((l & 0x1F0000) == kVgaWindow) return vga_mem_read(l - kVgaWindow);
  return ram[l];
}

inline void mem_write_lin(uint32_t l, uint8_t v) {
  ++g_mem_writes;
  if ((l & 0x1F0000) == kVgaWindow)
    vga_mem_write(l - kVgaWindow, v);
  else if (l - kRomStart >= kRomEnd - kRomStart)
    ram[l] = v;
}

// The byte read of the memory rule.
inline uint8_t rd8(uint16_t seg, uint16_t off) { return mem_read_lin(lin_addr(seg, off)); }

inline void wr8(uint16_t seg, uint16_t off, uint8_t v) { mem_write_lin(lin_addr(seg, off), v); }

inline uint16_t rd16(uint16_t seg, uint16_t off) {
  uint8_t lo = rd8(seg, off);
  return static_cast<uint16_t>(lo | (rd8(seg, static_cast<uint16_t>(off + 1)) << 8));
}

inline void wr16(uint16_t seg, uint16_t off, uint16_t v) {
  wr8(seg, off, static_cast<uint8_t>(v));
  wr8(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
}

inline uint32_t rd32(uint16_t seg, uint16_t off) {
  return rd16(seg, off) | (uint32_t(rd16(seg, static_cast<uint16_t>(off + 2))) << 16);
}

inline void wr32(uint16_t seg, uint16_t off, uint32_t v) {
  wr16(seg, off, static_cast<uint16_t>(v));
  wr16(seg, static_cast<uint16_t>(off + 2), static_cast<uint16_t>(v >> 16));
}
