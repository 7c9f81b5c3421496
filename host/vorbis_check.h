// A strict check of an Ogg Vorbis stream's three header packets, run before
// the decoder sees the file: the packaged decoder trusts sizes and indices
// in crafted headers, so only streams whose headers are sound reach it.
#pragma once
#include <cstdio>

// Reads from the file's current position and puts the position back.
// 1 when the identification, comment and setup headers are well formed.
int vorbis_headers_ok(FILE *f);
