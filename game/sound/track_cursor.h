// The current track's read pointer, as the sequencer and every song-event
// handler reach it: the far pointer in the `track_ptr` slot that
// `cur_track_ptr` points at, of which only the offset word moves.
//
// Songs come from the user's bank files, so reads are held to the song's
// block: a track whose reading runs out of the block, or whose event claims
// to reach past it, ends there as if it had met its end-of-track event.
#pragma once
#include <cstdint>

#include "game/guest.h"

// Where the song being opened lies: from its start to the end of its heap
// block, or to the end of its 64 KB when it is no heap block.
void song_extent_set(FarPtr song);

// Whether the n bytes from p lie inside the song.
bool song_holds(FarPtr p, uint32_t n);

FarPtr track_read_ptr();
// The byte k places past the read pointer; reading moves nothing.
uint8_t track_peek(uint16_t k = 0);
bool track_inside();
// Whether the n bytes from the read pointer lie inside the song.
bool track_holds(uint32_t n);
bool track_has_ended();
// Marks the current track ended (status 2Fh).
void track_end();
// Takes the next byte into *b; false, with the track ended, past the song.
bool track_next(uint8_t *b);
// Moves the read pointer on by n bytes; an event that reaches past the song
// ends the track instead.
void track_skip(uint32_t n);
// A variable-length number (7 bits a byte, high group first). More than
// four bytes, or a number running out of the song, ends the track and
// gives 0.
uint32_t track_read_number();
