#include "runtime/host_file.h"

#include "runtime/memory.h"

namespace {

constexpr uint32_t kChunkBytes = 4096;

void turn(HostFile *h, HostFileDir want) {
  if (h->dir != kHostFileIdle && h->dir != want) std::fseek(h->f, 0, SEEK_CUR);
  h->dir = want;
}

}  // namespace

uint32_t host_file_read_guest(HostFile *h, uint16_t seg, uint16_t off, uint32_t n) {
  turn(h, kHostFileReading);
  uint8_t chunk[kChunkBytes];
  uint32_t done = 0;
  while (done < n) {
    uint32_t want = n - done < kChunkBytes ? n - done : kChunkBytes;
    uint32_t got = static_cast<uint32_t>(std::fread(chunk, 1, want, h->f));
    for (uint32_t k = 0; k < got; ++k) wr8(seg, static_cast<uint16_t>(off + done + k), chunk[k]);
    done += got;
    if (got < want) break;
  }
  return done;
}

uint32_t host_file_write_guest(HostFile *h, uint16_t seg, uint16_t off, uint32_t n) {
  turn(h, kHostFileWriting);
  uint8_t chunk[kChunkBytes];
  uint32_t done = 0;
  while (done < n) {
    uint32_t want = n - done < kChunkBytes ? n - done : kChunkBytes;
    for (uint32_t k = 0; k < want; ++k) chunk[k] = rd8(seg, static_cast<uint16_t>(off + done + k));
    uint32_t put = static_cast<uint32_t>(std::fwrite(chunk, 1, want, h->f));
    done += put;
    if (put < want) break;
  }
  return done;
}

int host_file_seek(HostFile *h, long offset, int whence) {
  h->dir = kHostFileIdle;
  return std::fseek(h->f, offset, whence) == 0 ? 0 : -1;
}

void host_file_close(HostFile *h) {
  if (h->f) std::fclose(h->f);
  h->f = nullptr;
  h->dir = kHostFileIdle;
}
