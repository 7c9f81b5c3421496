// Meta events that every device's meta handler treats alike.
#pragma once
#include <cstdint>

#include "runtime/cpu.h"

// How a set-tempo event's length is taken: read as a variable-length
// number, the event ending where it says; or one byte taken to say 3
// without being read.
enum TempoLength : uint8_t { kTempoLengthRead, kTempoLengthThree };

// A set-tempo event, the read pointer on its type byte: the song's tempo
// goes to the music timer and the pointer past the event. Tempo bytes that
// would lie past the song end the track instead.
void song_meta_tempo(CpuState *c, TempoLength how);
