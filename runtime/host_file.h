// Host streams behind DOS handles and library streams, and the copies
// between them and guest memory (used by dos.cpp and crt_stream.cpp); and
// the regular-file open every layer uses for the files it reads or keeps.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

enum HostFileDir : uint8_t { kHostFileIdle, kHostFileReading, kHostFileWriting };

// A DOS file reads and writes at one position; C streams need a seek
// between a read and a write, so the last direction is kept.
struct HostFile {
  FILE *f;
  HostFileDir dir;
  // A file the guest empties on open is written beside its old self and
  // renamed over it on close, so a failure halfway keeps the old contents.
  std::string replaces;
  bool write_failed;
};

// fopen for regular files only (a writing mode may create one). A FIFO
// would block the run for ever, a device such as /dev/zero never ends and
// a folder reads as garbage, so they give null; errno is EISDIR for a
// folder and ENODEV for anything else that is not a regular file.
FILE *host_fopen_regular(const char *path, const char *mode);

// Opens path with a C mode; with `replace` the file is written beside the
// old one and renamed over it on close, or in place when nothing can be
// created beside it. Returns 0, or -1 with *h untouched.
int host_file_open(HostFile *h, const char *path, const char *mode, bool replace);
// Reads up to n bytes into guest seg:off (the offset wrapping in its
// segment, every byte through the write rule); returns the bytes read.
uint32_t host_file_read_guest(HostFile *h, uint16_t seg, uint16_t off, uint32_t n);
// Writes n bytes from guest seg:off; returns the bytes the host accepted.
uint32_t host_file_write_guest(HostFile *h, uint16_t seg, uint16_t off, uint32_t n);
// fseek that forgets the last direction; 0 or -1.
int host_file_seek(HostFile *h, long offset, int whence);
// Closes; a replacement that failed leaves the old file and says so.
void host_file_close(HostFile *h);

// Ends a file written under the name `temp` beside `path`: closes f and
// renames temp over path, so that a reader, or a process stopped at any
// moment, finds the old file or the whole new one. When `failed` (the
// caller saw a write go wrong), the stream has an error, or the close or
// the rename fails, temp is removed and path left as it was. 0, or -1 with
// the errno of the first failure.
int host_file_replace(FILE *f, const char *temp, const char *path, bool failed);
