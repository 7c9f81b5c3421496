#include "runtime/memory.h"

#include <cstring>

uint8_t ram[kRamSize];
uint32_t g_mem_writes;
uint16_t g_load_seg = 0x1000;
bool g_program_loaded;

void mem_reset() {
  std::memset(ram, 0, sizeof ram);
  g_program_loaded = false;
  // bios_crtc_port: the CRTC index port the BIOS data area names.
  ram[lin_addr(0x0040, 0x0063)] = 0xD4;
  ram[lin_addr(0x0040, 0x0064)] = 0x03;
}
