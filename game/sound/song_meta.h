// Meta events that every device's meta handler treats alike.
#pragma once
#include "runtime/cpu.h"

// A set-tempo event, the read pointer on its type byte: the song's tempo
// goes to the music timer and the pointer past the event.
void song_meta_tempo(CpuState *c);
