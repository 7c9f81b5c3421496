// Far heap natives on the DOS heap: every block the library hands out is
// a whole number of paragraphs addressed as segment:0000.
#include <cstdint>

#include "runtime/crt_natives.h"
#include "runtime/heap.h"
#include "runtime/memory.h"

namespace {

constexpr uint16_t kDosErrNoMemory = 8;
constexpr uint32_t kParagraph = 16;

}  // namespace

int s_fmalloc(CpuState *c) {
  uint16_t size = farg16(c, 0);
  c->dx = heap_alloc_paras(size ? size : 1);
  c->ax = 0;
  return crt_retf(c);
}

int s_ffree(CpuState *c) {
  uint32_t p = farg_ptr(c, 0);
  // Only a pointer the allocator could have returned names a block.
  if (crt_ptr_off(p) == 0 && crt_ptr_seg(p) != 0) heap_free(crt_ptr_seg(p));
  return crt_retf(c);
}

int s_fmsize(CpuState *c) {
  c->ax = static_cast<uint16_t>(heap_block_bytes(crt_ptr_seg(farg_ptr(c, 0))));
  return crt_retf(c);
}

int s_dos_allocmem(CpuState *c) {
  uint16_t paras = farg16(c, 0);
  uint32_t out = farg_ptr(c, 1);
  uint16_t seg = heap_alloc_paras(paras * kParagraph);
  wr16(crt_ptr_seg(out), crt_ptr_off(out), seg ? seg : heap_largest_free());
  c->ax = seg ? 0 : kDosErrNoMemory;
  return crt_retf(c);
}
