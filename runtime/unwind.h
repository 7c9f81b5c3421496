// Non-local exits. They are C++ exceptions, so frames they leave (translated
// routines, natives, the poll, interrupt handlers) may hold objects with
// destructors; no code between a thrower and its catcher may catch(...).
#pragma once

// Thrown by rt_isr_unwind; caught by the rt_isr_call at that nesting depth.
struct RtIsrAbandon {
  int depth;
};

// Thrown by the exit request; caught by the run in start-up.
struct RtExitRequest {
  int status;
};
