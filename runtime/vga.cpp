#include "runtime/memory.h"

// Until the adapter is emulated the window behaves as plain memory.
uint8_t vga_mem_read(uint32_t offset) { return ram[kVgaWindow + offset]; }
void vga_mem_write(uint32_t offset, uint8_t v) { ram[kVgaWindow + offset] = v; }
