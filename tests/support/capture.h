// Standard output or error caught in memory for a while: from a capture
// call on, until the matching read restores the stream and gives what was
// written meanwhile.
#pragma once
#include <string>

void kit_capture_stdout();
std::string kit_captured_stdout();
void kit_capture_stderr();
std::string kit_captured_stderr();
