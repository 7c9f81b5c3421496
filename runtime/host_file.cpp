/*
 * Moves bytes between HostFile streams and guest memory in 4096-byte chunks, and opens only
 * regular files. The dir field remembers the last transfer, so turn can insert the seek C needs
 * between a read and a write; host_file_seek resets it. host_file_open may send writes to a ".new"
 * file beside the target. host_file_close then hands that file to host_file_replace, which renames
 * it over the original or removes it. A closed HostFile is fully reset and can be opened again.
 */
#include "runtime/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/memory.h"

namespace {

constexpr uint32_t kChunkBytes = 4096;
constexpr const char *kReplaceSuffix = ".new";

// A seek to the current position happens only when the direction changes; an idle stream or the
// same direction needs none.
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
    // A short read, at end of file or on error, stops the loop; the count covers only the bytes
    // copied.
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
    if (put < want) {
      // Remembered so that closing discards the replacement instead of renaming it.
      h->write_failed = true;
      break;
    }
  }
  return done;
}

int host_file_seek(HostFile *h, long offset, int whence) {
  h->dir = kHostFileIdle;
  return std::fseek(h->f, offset, whence) == 0 ? 0 : -1;
}

// The open itself must not wait either: without O_NONBLOCK opening a FIFO
// blocks until its other end opens. The flag goes again once the file is
// known to be regular.
FILE *host_fopen_regular(const char *path, const char *mode) {
  // "rb" gives O_RDONLY, "r+b" gives O_RDWR, "w+b" gives O_RDWR|O_CREAT|O_TRUNC and "ab" gives
  // O_WRONLY|O_CREAT|O_APPEND.
  bool both = std::strchr(mode, '+') != nullptr;
  int flags = both ? O_RDWR : O_WRONLY;
  switch (mode[0]) {
    case 'r': flags = both ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= O_CREAT | O_TRUNC; break;
    case 'a': flags |= O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  // If fstat fails, st stays zeroed, S_ISDIR is false and errno becomes ENODEV.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int why = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    close(fd);
    errno = why;
    return nullptr;
  }
  // O_NONBLOCK is cleared before fdopen; if either step fails, the descriptor is closed.
  FILE *f = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, mode) : nullptr;
  if (!f) close(fd);
  return f;
}

// Where the new file cannot be made beside the old one (a read-only
// folder holding a writable file), the file is written in place, as the
// DOS program itself did.
int host_file_open(HostFile *h, const char *path, const char *mode, bool replace) {
  FILE *f = nullptr;
  if (replace) f = host_fopen_regular((std::string(path) + kReplaceSuffix).c_str(), mode);
  // Only when the ".new" file opened does replaces get the path; otherwise the file is plain.
  bool beside = f != nullptr;
  if (!f) f = host_fopen_regular(path, mode);
  if (!f) {
    if (replace) std::fprintf(stderr, "%s: cannot be written, the old file is kept\n", path);
    return -1;
  }
  *h = HostFile{f, kHostFileIdle, beside ? std::string(path) : std::string(), false};
  return 0;
}

void host_file_close(HostFile *h) {
  // Both branches end with f null and every field cleared, so closing an already closed HostFile
  // does nothing harmful.
  if (h->f && h->replaces.empty()) {
    std::fclose(h->f);
  } else if (h->f) {
    std::string temp = h->replaces + kReplaceSuffix;
    if (host_file_replace(h->f, temp.c_str(), h->replaces.c_str(), h->write_failed) != 0)
      std::fprintf(stderr, "%s: cannot be written, the old file is kept\n", h->replaces.c_str());
  }
  h->f = nullptr;
  h->dir = kHostFileIdle;
  h->replaces.clear();
  h->write_failed = false;
}

int host_file_replace(FILE *f, const char *temp, const char *path, bool failed) {
  bool ok = !failed && !std::ferror(f);
  // Saved before fclose, which may change errno.
  int err = errno;  // the reason of a failure already seen
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && std::rename(temp, path) != 0) {
    ok = false;
    err = errno;
  }
  if (ok) return 0;
  // Every failure path removes temp and leaves path untouched.
  std::remove(temp);
  errno = err;
  return -1;
}
