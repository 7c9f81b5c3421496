// Where the settings live when the working folder cannot hold them.
#pragma once
#include <cstddef>

// Writes the per-user settings folder into out, creating it (and on Linux
// its parents); 0, or -1 when there is none or its name does not fit.
int settings_fallback_dir(char *out, size_t out_size);
