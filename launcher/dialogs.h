// Modal folder and file choosers. One implementation per platform stands
// behind these two functions.
#pragma once
#include <cstddef>

// 0 with the chosen folder's path in out; -1 when no chooser can be shown,
// the user cancels, or the path is not a folder or does not fit (out is then
// left as it was).
int native_dialog_browse_folder(const char *prompt, char *out, size_t out_size);
// The same for one existing file.
int native_dialog_browse_file(const char *prompt, char *out, size_t out_size);
