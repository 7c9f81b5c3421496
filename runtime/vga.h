// The emulated VGA in its 256-colour graphics modes: four planes behind the
// A0000h window, the register files and their ports, the DAC, and the
// rendering of the shown page for the host. The memory rule reaches the
// window through vga_mem_read/vga_mem_write (runtime/memory.h).
#pragma once
#include <cstdint>

#include "runtime/cpu.h"

constexpr int kVgaPlaneSize = 0x10000;
constexpr int kVgaSeqRegs = 5;
constexpr int kVgaGcRegs = 9;
constexpr int kVgaCrtcRegs = 0x19;
constexpr int kVgaAttrRegs = 0x15;

struct VgaState {
  uint8_t planes[4][kVgaPlaneSize];
  uint8_t latch[4];
  uint8_t misc;
  uint8_t seq_index;
  uint8_t seq[kVgaSeqRegs];
  uint8_t gc_index;
  uint8_t gc[kVgaGcRegs];
  uint8_t crtc_index;
  uint8_t crtc[kVgaCrtcRegs];
  uint8_t attr_index;
  uint8_t attr_flip;  // 0: the next 3C0h write is an index, 1: data
  uint8_t attr[kVgaAttrRegs];
  uint8_t dac_mask;
  uint8_t dac_write_index;
  uint8_t dac_read_index;
  uint8_t dac_write_step;
  uint8_t dac_read_step;
  uint8_t dac_palette[256][3];  // 6-bit red, green, blue
  uint8_t dac_staging[3];
  uint8_t in_retrace;
  // Called on every status-port read so the host can update in_retrace from
  // its clock; survives vga_reset.
  void (*status_hook)(VgaState *s);
};

extern VgaState g_vga;

uint8_t vga_read(VgaState *s, uint16_t offset);
void vga_write(VgaState *s, uint16_t offset, uint8_t v);

void vga_port_out8(VgaState *s, uint16_t port, uint8_t v);
void vga_port_out16(VgaState *s, uint16_t port, uint16_t v);
uint8_t vga_port_in8(VgaState *s, uint16_t port);

// Power-on state: everything zero, pel mask FFh, mode 13h registers.
void vga_reset(VgaState *s);
void vga_set_mode13(VgaState *s);
// Unchained 320x200 as the game's own mode-setting routine leaves it.
void vga_kez_set_mode_y(VgaState *s);

int vga_width(const VgaState *s);
int vga_height(const VgaState *s);
uint16_t vga_start_addr(const VgaState *s);

// Render the page at the start address into a buffer of out_h rows of
// `pitch` pixels, writing at most out_w columns and out_h rows whatever
// size the guest programs into the CRTC.
void vga_render_argb(const VgaState *s, uint32_t *out, int pitch, int out_w, int out_h);
// As vga_render_argb, storing the masked palette index.
void vga_render_indexed(const VgaState *s, uint8_t *out, int pitch, int out_w, int out_h);

// The native that stands at the game's mode-setting routine.
int n_set_mode_y(CpuState *c);
void natives_register();
