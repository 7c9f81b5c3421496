// An OGG arranged track: the decoder on its open file, resampled to the
// mixer's rate, looping at the end of the stream.
#pragma once
#include <cstdint>
#include <cstdio>

struct OggTrack;

// Checks the headers and opens the decoder on the file from its current
// position to its end. The file is the track's from then on, closed also
// when the open fails. Null when the stream is refused.
OggTrack *ogg_track_open(FILE *f, int out_rate_hz);
// Fills `frames` stereo frames; after a stream that gives nothing even from
// its start, zeros.
void ogg_track_read(OggTrack *t, int16_t *out, uint32_t frames);
// Frees the decoder and closes its file; null is ignored.
void ogg_track_close(OggTrack *t);
