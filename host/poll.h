// The pump behind the poll budget and the state it shares with the
// platform module: clocks, interrupt delivery, the BIOS handlers, the scan
// code ring, scripted events. Only the host folder and its tests use it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/platform.h"
#include "runtime/cpu.h"

struct VgaState;

constexpr double kFramePeriodUs = 1e6 / 70.086;
constexpr double kRetraceWindowUs = 1430.0;
constexpr double kTimerBacklogUs = 250000.0;
constexpr int kTimerIrqsPerPoll = 8;
constexpr int kIsrGate = 2;
constexpr uint64_t kEventDrainUs = 4000;
// A window run sleeps through an idle wait up to this much before the wake
// time: about what the kernel may add to a timed sleep.
constexpr double kSleepMarginUs = 50.0;
// A headless run charges the guest's work to its clock: each byte it wrote
// at the cost a PC of the time paid, about 0.5 us (2 MB/s, a VGA card on
// the ISA bus, where the game's drawing spent its time). The work before a
// poll moves the clock as the poll starts; a busy poll then adds its own
// handlers' work, at least the least step.
constexpr uint64_t kWriteCostNs = 500;
constexpr uint64_t kBusyStepUs = 2;
constexpr double kDueStepUs = 10.0;
constexpr int kAudioChunkFrames = 4096;
constexpr double kDefaultFrameUs = 1e6 / 60.0;
constexpr int kScanRingSize = 64;
constexpr uint64_t kNoLimitUs = UINT64_MAX;
constexpr size_t kRecordPathMax = 512;
constexpr const char *kRecordFrameName = "%s/frame_%06llu.ppm";
// The frame name's length after the folder, for six-digit numbers.
constexpr size_t kRecordFrameChars = 17;

constexpr uint16_t kBiosSeg = 0xF000;
constexpr uint16_t kBiosInt08Off = 0xFEA5;
constexpr uint16_t kBiosInt09Off = 0xE987;
constexpr uint16_t kBiosIretOff = 0xFF53;
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kBiosTickOff = 0x006C;
constexpr uint16_t kBiosMidnightOff = 0x0070;
constexpr uint32_t kBiosTicksPerDay = 1573040;

constexpr uint8_t kXtCtrl = 0x1D;
constexpr uint8_t kXtAlt = 0x38;
constexpr uint8_t kXtBreak = 0x80;

enum ScriptKind : uint32_t { kScriptKeyDown = 0, kScriptShot = 1, kScriptKeyUp = 2 };

struct ScriptedEvent {
  uint64_t time_us;
  uint32_t kind;
  uint32_t scancode;
  char file[200];
};

// Everything the pump keeps between polls; main thread only.
struct PumpState {
  uint64_t perf_origin, perf_freq;
  uint64_t virtual_clock_us;
  uint64_t limit_us;  // the --seconds limit; kNoLimitUs = none
  double next_irq0_us, frame_tick_us, retrace_origin_us, next_present_us;
  uint64_t last_event_poll_us;
  double next_record_us;
  uint64_t record_frame_no;
  int record_failed;
  uint64_t headless_frames;
  uint32_t last_mem_writes;
  int irq_no_handler_count;
  uint64_t rate_log_second, rate_log_irq0;
  double present_ms_total, idle_sleep_ms_total;
  double present_us;  // shortest interval between presented frames
  // The last status read's retrace answer and the clock it was taken at:
  // a retrace wait reads the port many times at one headless instant.
  // Moving the retrace origin clears status_valid.
  uint64_t status_at_us;
  int status_valid;
  uint8_t status_in_retrace;
  PlatformStats counts;
  uint8_t scan_ring[kScanRingSize];
  int scan_read, scan_write;
  int fire_held, autofire_count;
  void (*exit_callback)(int);
  int idle_log, rate_log;
  std::vector<ScriptedEvent> events;
  size_t next_event;
  FILE *wav_file;
};

extern PumpState g_pump;
extern PlatformSettings g_platform_settings;
// What platform_set_game_hooks installed; kept apart from g_pump, which
// platform_init clears after the game has installed them.
extern void (*g_game_key_hook)(int sdl_scancode);
extern void (*g_game_poll_hook)();

// Host performance counter ticks as microseconds, without overflow for any
// run length (the counter runs at 1 GHz on Linux).
uint64_t clock_ticks_to_us(uint64_t ticks, uint64_t freq);
// Seconds from the command line or a script as whole microseconds:
// negative and NaN become 0, huge values a fixed maximum.
uint64_t seconds_to_us(double s);

// The time a PC of the time took to write this many guest bytes.
uint64_t work_us(uint32_t writes);
void poll(CpuState *c, uint32_t at);
// A window run without an audio device mixes at its polls, up to the
// present; a clip posted between two polls would otherwise be mixed from the
// earlier one and end before its length had passed. Headless runs keep
// their mixing at the polls, where their virtual clock moves.
void pump_mix_to_now();
void deliver(CpuState *c, int irq);
void status_read(VgaState *v);
int bios_int08(CpuState *c);
int bios_int09(CpuState *c);
int bios_dummy(CpuState *c);

// Pushes a scan code; dropped when the ring is full.
void scan_push(uint8_t code);

// XT set-1 make code of an SDL scan code, 0 when the key sends nothing.
uint8_t sdl_to_xt(int sdl_scancode);
void key_event(int sdl_scancode, int down);
// 0, or -1 with errno when the file cannot be opened or written.
int write_ppm(const char *path);
int ev_cmp(const ScriptedEvent *a, const ScriptedEvent *b);
// Appends the events of a key script or a screenshot script.
void script_parse_keys(const char *text, std::vector<ScriptedEvent> *out);
void script_parse_shots(const char *text, std::vector<ScriptedEvent> *out);

// Reports the WAV dump that failed to write and goes on without it.
void wav_abandon();
// The WAV dump's 44-byte header for a given data size.
void wav_header(uint8_t out[44], uint32_t sample_rate, uint32_t data_bytes);
