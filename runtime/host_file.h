// Host streams behind DOS handles and library streams, and the copies
// between them and guest memory (used by dos.cpp and crt_stream.cpp only).
#pragma once
#include <cstdint>
#include <cstdio>

enum HostFileDir : uint8_t { kHostFileIdle, kHostFileReading, kHostFileWriting };

// A DOS file reads and writes at one position; C streams need a seek
// between a read and a write, so the last direction is kept.
struct HostFile {
  FILE *f;
  HostFileDir dir;
};

// Reads up to n bytes into guest seg:off (the offset wrapping in its
// segment, every byte through the write rule); returns the bytes read.
uint32_t host_file_read_guest(HostFile *h, uint16_t seg, uint16_t off, uint32_t n);
// Writes n bytes from guest seg:off; returns the bytes the host accepted.
uint32_t host_file_write_guest(HostFile *h, uint16_t seg, uint16_t off, uint32_t n);
// fseek that forgets the last direction; 0 or -1.
int host_file_seek(HostFile *h, long offset, int whence);
void host_file_close(HostFile *h);
