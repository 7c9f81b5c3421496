#include "runtime/loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/host_file.h"
#include "runtime/image.h"
#include "runtime/memory.h"

namespace {

constexpr long kMinExeBytes = 100000;
constexpr uint32_t kPageBytes = 512;
constexpr uint32_t kParaBytes = 16;
constexpr uint16_t kPspParas = 0x10;
constexpr uint32_t kPspBytes = 256;
constexpr uint32_t kTailLenAt = 0x80;
constexpr uint32_t kTailMax = 126;
constexpr uint8_t kTailEnd = 0x0D;
constexpr uint8_t kPspStart[] = {0xCD, 0x20, 0x00, 0xA0};  // INT 20h, then the top of memory
constexpr uint32_t kRelocBytes = 4;
constexpr size_t kHeaderBytes = 0x1C;
constexpr uint16_t kMaxBuiltinLoad = 0xF309;

// Entry registers and heap of the built-in image, relative to the load segment.
constexpr uint16_t kBuiltinCs = 0x134D;
constexpr uint16_t kBuiltinIp = 0x001A;
constexpr uint16_t kBuiltinSs = 0x1ADF;
constexpr uint16_t kBuiltinSp = 0x2CBE;
constexpr uint16_t kBuiltinHeap = 0x30CD;

struct MzHeader {
  uint16_t cblp, cp, crlc, cparhdr, minalloc, ss, sp, ip, cs, lfarlc;
};

uint16_t file16(const std::vector<uint8_t> &f, size_t at) {
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

MzHeader mz_header(const std::vector<uint8_t> &f) {
  return MzHeader{file16(f, 0x02), file16(f, 0x04), file16(f, 0x06), file16(f, 0x08), file16(f, 0x0A),
                  file16(f, 0x0E), file16(f, 0x10), file16(f, 0x14), file16(f, 0x16), file16(f, 0x18)};
}

// Where the header says the load module ends in the file.
int64_t mz_image_end(const MzHeader &h) {
  return int64_t(h.cp) * kPageBytes + (h.cblp ? int64_t(h.cblp) - kPageBytes : 0);
}

int64_t mz_relocs_end(const MzHeader &h) { return int64_t(h.lfarlc) + int64_t(h.crlc) * kRelocBytes; }

// Where the header says the load module and the relocation table end.
int64_t mz_extent(const MzHeader &h) {
  return std::max({mz_image_end(h), mz_relocs_end(h), int64_t(kHeaderBytes)});
}

// Reads the part of the executable its header describes, never more: the
// file may be far larger than any image. Null, or why the built-in image
// is to be used instead.
const char *mz_read_file(std::FILE *f, std::vector<uint8_t> *data) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return "cannot be read";
  if (st.st_size < kMinExeBytes) return "shorter than 100000 bytes";
  data->resize(kHeaderBytes);
  if (std::fread(data->data(), 1, kHeaderBytes, f) != kHeaderBytes) return "cannot be read";
  if ((*data)[0] != 'M' || (*data)[1] != 'Z') return "not an MZ executable";
  size_t want = static_cast<size_t>(std::min<int64_t>(mz_extent(mz_header(*data)), st.st_size));
  data->resize(want);
  if (std::fread(data->data() + kHeaderBytes, 1, want - kHeaderBytes, f) != want - kHeaderBytes)
    return "cannot be read";
  return nullptr;
}

// Null with the executable's bytes, or why the built-in image is used.
const char *mz_read(const char *path, std::vector<uint8_t> *data) {
  if (!path) return "no file named";
  std::FILE *f = host_fopen_regular(path, "rb");
  if (!f) {
    if (errno == ENOENT) return "not found";
    if (errno == EISDIR) return "a folder";
    return errno == ENODEV ? "not a regular file" : "cannot be read";
  }
  const char *why = mz_read_file(f, data);
  std::fclose(f);
  if (why) data->clear();
  return why;
}

void psp_build(uint16_t load, const char *tail) {
  uint8_t *psp = ram + lin_addr(static_cast<uint16_t>(load - kPspParas), 0);
  std::memset(psp, 0, kPspBytes);
  std::memcpy(psp, kPspStart, sizeof kPspStart);
  uint32_t n = tail ? std::min<uint32_t>(static_cast<uint32_t>(std::strlen(tail)), kTailMax) : 0;
  psp[kTailLenAt] = static_cast<uint8_t>(n);
  if (n) std::memcpy(psp + kTailLenAt + 1, tail, n);
  psp[kTailLenAt + 1 + n] = kTailEnd;
}

void mz_relocate(const std::vector<uint8_t> &f, const MzHeader &h, uint16_t load) {
  for (uint32_t i = 0; i < h.crlc; ++i) {
    size_t at = h.lfarlc + kRelocBytes * i;
    uint16_t off = file16(f, at);
    uint16_t seg = static_cast<uint16_t>(file16(f, at + 2) + load);
    uint32_t l = lin_addr(seg, off);
    uint16_t v = static_cast<uint16_t>((ram[l] | (ram[l + 1] << 8)) + load);
    ram[l] = static_cast<uint8_t>(v);
    ram[l + 1] = static_cast<uint8_t>(v >> 8);
  }
}

int mz_reject(const char *path, const char *why) {
  std::fprintf(stderr, "%s: %s\n", path, why);
  return -1;
}

int mz_place(const char *path, const std::vector<uint8_t> &f, uint16_t load, const char *tail, LoadInfo *info) {
  MzHeader h = mz_header(f);
  int64_t image = mz_image_end(h);
  int64_t header = int64_t(h.cparhdr) * kParaBytes;
  // Only what the header describes was read: a part it names beyond the
  // bytes read lies beyond the end of the file. A relocation table running
  // past the end would be read from beyond the file.
  int64_t relocs_end = mz_relocs_end(h);
  int64_t file = static_cast<int64_t>(f.size());
  if (image > file || image < header || (h.crlc && relocs_end > file)) return mz_reject(path, "bad header");
  uint32_t module = static_cast<uint32_t>(image - header);
  uint32_t heap = load + h.minalloc + (module + kParaBytes - 1) / kParaBytes;
  // A heap starting at the VGA window would hand out blocks inside it.
  if (uint32_t(load) * kParaBytes + module > kVgaWindow || heap >= kDosMemTop)
    return mz_reject(path, "image too large");
  std::memcpy(ram + lin_addr(load, 0), f.data() + header, module);
  mz_relocate(f, h, load);
  psp_build(load, tail);
  if (info)
    *info = LoadInfo{static_cast<uint16_t>(load - kPspParas),
                     load,
                     static_cast<uint16_t>(load + h.cs),
                     h.ip,
                     static_cast<uint16_t>(load + h.ss),
                     h.sp,
                     module,
                     h.crlc,
                     static_cast<uint16_t>(heap),
                     false};
  return 0;
}

void builtin_place(uint16_t load, const char *tail, LoadInfo *info) {
  image_build();
  if (load <= kMaxBuiltinLoad) std::memcpy(ram + lin_addr(load, 0), g_game_image, kGameImageBytes);
  psp_build(load, tail);
  if (info)
    *info = LoadInfo{static_cast<uint16_t>(load - kPspParas),
                     load,
                     static_cast<uint16_t>(load + kBuiltinCs),
                     kBuiltinIp,
                     static_cast<uint16_t>(load + kBuiltinSs),
                     kBuiltinSp,
                     kGameImageBytes,
                     0,
                     static_cast<uint16_t>(load + kBuiltinHeap),
                     true};
}

}  // namespace

int mz_load(const char *path, uint16_t load, const char *tail, LoadInfo *info) {
  g_load_seg = load;
  g_program_loaded = false;
  std::vector<uint8_t> exe;
  int r = 0;
  if (!mz_read(path, &exe))
    r = mz_place(path, exe, load, tail, info);
  else
    builtin_place(load, tail, info);
  g_program_loaded = r == 0;
  return r;
}

const char *mz_unusable(const char *path) {
  std::vector<uint8_t> exe;
  return mz_read(path, &exe);
}
