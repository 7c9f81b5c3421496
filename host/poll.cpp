/*
 * Drives the guest's time from the CPU's polls. Each poll moves the clock (real time, or virtual
 * time when headless), runs the script, and delivers due timer and keyboard interrupts through the
 * guest's vector table. It also ticks frames for presenting and recording, drains SDL events, and
 * mixes audio on the main thread when no device does. When nothing happened, it sleeps or jumps
 * the virtual clock ahead. scan_push fills a ring of scan codes and deliver_due empties it, one
 * code a poll. platform_install must run first to write the vectors, hook the runtime and set the
 * timelines.
 */
#include "host/poll.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "host/audio.h"
#include "host/ctvoice.h"
#include "runtime/memory.h"
#include "runtime/ports.h"
#include "runtime/registry.h"
#include "runtime/vga.h"

PumpState g_pump;
void (*g_game_key_hook)(int);
void (*g_game_poll_hook)();

namespace {

constexpr uint64_t kUsPerSecond = 1000000;
// A verbose line is printed every 2^20 polls, when the low 20 bits of the count are zero.
constexpr uint64_t kVerbosePollMask = (1u << 20) - 1;
constexpr uint64_t kIdleLogLines = 59;
// The return offset deliver pushes; bios_iret skips it.
constexpr uint16_t kIretReturnOff = 0xFFFF;
// FLAGS bit 1 is always set; IF is bit 9 and DF is bit 10.
constexpr uint16_t kFlagsFixed = 0x0002;
constexpr int kFlagsIfBit = 9;
constexpr int kFlagsDfBit = 10;
constexpr uint8_t kPortKbdData = 0x60;
// Autofire repeats every four polls.
constexpr int kAutofireSteps = 4;

int16_t mix_buf[kAudioChunkFrames * 2];

// a * mul / div without the overflow of a * mul, for a divisor and a
// multiplier below 2^32.
uint64_t mul_div(uint64_t a, uint64_t mul, uint64_t div) { return a / div * mul + a % div * mul / div; }

bool headless() { return g_platform_settings.headless != 0; }

// Gives 0 until platform_init has read the counter's frequency.
uint64_t host_clock_us() {
  if (!g_pump.perf_freq) return 0;
  return clock_ticks_to_us(SDL_GetPerformanceCounter() - g_pump.perf_origin, g_pump.perf_freq);
}

// Interrupts go in only with IF set and the handler nesting below kIsrGate.
bool gate_open(const CpuState *c) { return c->ifl == 1 && rt_isr_depth() < kIsrGate; }

// Pops the frame deliver pushed: it skips the return offset and CS (4 bytes) and reads the high
// byte of FLAGS. IF comes from its bit 1 (FLAGS bit 9) and DF from its bit 2 (bit 10).
uint8_t bios_iret(CpuState *c) {
  c->sp = static_cast<uint16_t>(c->sp + 4);
  uint8_t hi = rd8(c->ss, static_cast<uint16_t>(c->sp + 1));
  c->sp = static_cast<uint16_t>(c->sp + 2);
  c->ifl = (hi >> 1) & 1;
  c->df = (hi >> 2) & 1;
  return 0;
}

void autofire_step() {
  if (!g_platform_settings.autofire || !g_pump.fire_held) return;
  // Counts 1, 2, 3, 4 give n = 1, 2, 3, 0: Ctrl goes down at 0 and up at 2.
  int n = ++g_pump.autofire_count % kAutofireSteps;
  if (n == 0) scan_push(kXtCtrl);
  if (n == 2) scan_push(kXtCtrl | kXtBreak);
}

void verbose_line(const CpuState *c, uint64_t now, uint32_t at) {
  const PlatformStats &n = g_pump.counts;
  if (!g_platform_settings.verbose || (n.polls & kVerbosePollMask)) return;
  std::fprintf(stderr,
               "[poll %llu] t=%.3fs at=%05X ifl=%d isr=%d irq0=%llu irq1=%llu frames=%llu idle=%llu PIT %.1f Hz\n",
               (unsigned long long)n.polls, now / 1e6, at, c->ifl, rt_isr_depth(), (unsigned long long)n.irq0,
               (unsigned long long)n.irq1, (unsigned long long)n.frames, (unsigned long long)n.idle, pit_ch0_hz());
}

void rate_line(const CpuState *c, uint64_t now) {
  // Prints once for each new second: the IRQ0s delivered since the last line, and how far the
  // timer lags.
  if (!g_pump.rate_log || now / kUsPerSecond == g_pump.rate_log_second) return;
  std::fprintf(stderr, "[%3llus] PIT %.1f Hz, IRQ0 delivered %llu/s, ifl=%d depth=%d lag %.1f ms\n",
               (unsigned long long)g_pump.rate_log_second, pit_ch0_hz(),
               (unsigned long long)(g_pump.counts.irq0 - g_pump.rate_log_irq0), c->ifl, rt_isr_depth(),
               (static_cast<double>(now) - g_pump.next_irq0_us) / 1000.0);
  g_pump.rate_log_second = now / kUsPerSecond;
  g_pump.rate_log_irq0 = g_pump.counts.irq0;
}

void run_scripted(uint64_t now) {
  // Events are sorted, so the walk resumes at next_event; a failed screenshot is reported and the
  // run goes on.
  while (g_pump.next_event < g_pump.events.size() && g_pump.events[g_pump.next_event].time_us <= now) {
    const ScriptedEvent &e = g_pump.events[g_pump.next_event++];
    if (e.kind != kScriptShot) {
      key_event(static_cast<int>(e.scancode), e.kind == kScriptKeyDown);
      continue;
    }
    if (write_ppm(e.file) != 0)
      platform_report_unwritable(e.file, "the screenshot");
    else if (g_platform_settings.verbose)
      std::fprintf(stderr, "[%.2fs] screenshot %s\n", now / 1e6, e.file);
  }
}

// Timer catch-up, then one key; returns whether anything was delivered.
bool deliver_due(CpuState *c, uint64_t now) {
  bool any = false;
  double t = static_cast<double>(now);
  // At most kTimerIrqsPerPoll timer interrupts a poll, each moving next_irq0_us by one PIT period
  // (10000 µs at 100 Hz).
  for (int i = 0; i < kTimerIrqsPerPoll; ++i) {
    if (!gate_open(c)) return any;
    // A masked or not-yet-due timer moves on to the keyboard.
    if ((g_io.pic_mask & 1) || g_pump.next_irq0_us > t) break;
    g_pump.next_irq0_us += 1e6 / pit_ch0_hz();
    deliver(c, 0);
    any = true;
  }
  if (!gate_open(c) || (g_io.pic_mask & 2) || g_pump.scan_read == g_pump.scan_write) return any;
  // The code is placed in the data port before the IRQ1 handler runs, so the handler reads it
  // there.
  g_io.kbd_data = g_pump.scan_ring[g_pump.scan_read];
  g_pump.scan_read = (g_pump.scan_read + 1) % kScanRingSize;
  deliver(c, 1);
  return true;
}

void record_frame(uint64_t now) {
  const PlatformSettings &s = g_platform_settings;
  double t = static_cast<double>(now);
  // The first failure stops recording for the rest of the run.
  if (!s.record_frames || g_pump.record_failed || t < g_pump.next_record_us) return;
  char path[kRecordPathMax];
  int n = std::snprintf(path, sizeof path, kRecordFrameName, s.record_frames,
                        (unsigned long long)g_pump.record_frame_no++);
  // A cut name would write every later frame over one file.
  if (n < 0 || size_t(n) >= sizeof path) errno = ENAMETOOLONG;
  if (n < 0 || size_t(n) >= sizeof path || write_ppm(path) != 0) {
    platform_report_unwritable(s.record_frames, "recorded frames");
    g_pump.record_failed = 1;
    return;
  }
  // The next due time builds on the last one, not on now, so frames keep their rate: at 25 fps
  // each adds 40000 µs.
  double base = g_pump.next_record_us == 0 ? t : g_pump.next_record_us;
  g_pump.next_record_us = base + (s.record_fps > 0 ? 1e6 / s.record_fps : kDefaultFrameUs);
}

void present_paced(uint64_t now) {
  double t = static_cast<double>(now);
  if (t < g_pump.next_present_us) return;
  uint64_t t0 = SDL_GetPerformanceCounter();
  platform_present();
  double d = static_cast<double>(clock_ticks_to_us(SDL_GetPerformanceCounter() - t0, g_pump.perf_freq));
  // A present that takes more than half a period pushes the next one back by twice its time: a
  // period of 16667 µs with a 10000 µs present gives t + 36667.
  g_pump.next_present_us = t + g_pump.present_us + (d > g_pump.present_us / 2 ? 2 * d : 0);
}

void frame_tick(uint64_t now) {
  double t = static_cast<double>(now);
  if (t < g_pump.frame_tick_us) return;
  g_pump.frame_tick_us += kFramePeriodUs;
  // A clock that fell more than a period behind restarts from now instead of ticking a burst of
  // frames.
  if (g_pump.frame_tick_us < t) g_pump.frame_tick_us = t + kFramePeriodUs;
  record_frame(now);
  if (headless())
    ++g_pump.counts.frames;
  else
    present_paced(now);
}

void call_exit() {
  if (g_pump.exit_callback) g_pump.exit_callback(0);
}

void drain_events(uint64_t now) {
  // Events are drained at most every kEventDrainUs. Key repeats are skipped, since the game
  // already sees held keys by their down and up.
  if (headless() || now - g_pump.last_event_poll_us < kEventDrainUs) return;
  g_pump.last_event_poll_us = now;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (ev.type == SDL_QUIT) call_exit();
    if ((ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) && !ev.key.repeat)
      key_event(ev.key.keysym.scancode, ev.type == SDL_KEYDOWN);
  }
}

// Without a device thread the pump keeps the mixer moving, so register
// writes drain and voice clips end.
bool mixer_on_main() { return headless() || !audio_has_device(); }

void render_audio(uint64_t now) {
  if (!mixer_on_main()) return;
  // Mixes up to the frame due at now: 1.5 s at 48000 Hz is 72000 frames, in chunks of at most
  // kAudioChunkFrames.
  uint64_t target = mul_div(now, static_cast<uint64_t>(audio_sample_rate()), kUsPerSecond);
  while (g_pump.headless_frames < target) {
    int n = static_cast<int>(std::min<uint64_t>(target - g_pump.headless_frames, kAudioChunkFrames));
    audio_render(mix_buf, n);
    // A failed write abandons the dump, and mixing goes on.
    if (g_pump.wav_file && std::fwrite(mix_buf, sizeof(int16_t) * 2, size_t(n), g_pump.wav_file) != size_t(n))
      wav_abandon();
    g_pump.headless_frames += static_cast<uint64_t>(n);
  }
}

// The earliest of the next timer interrupt, the next frame start, the end of the retrace window
// when inside it, and the next scripted event. A headless run always looks at least kDueStepUs
// ahead, so its clock moves.
double wake_time(double t) {
  double phase = std::fmod(t - g_pump.retrace_origin_us, kFramePeriodUs);
  double start = t - phase;
  double wake = std::min(g_pump.next_irq0_us, start + kFramePeriodUs);
  if (phase < kRetraceWindowUs) wake = std::min(wake, start + kRetraceWindowUs);
  if (g_pump.next_event < g_pump.events.size())
    wake = std::min(wake, static_cast<double>(g_pump.events[g_pump.next_event].time_us));
  if (headless() && !(wake > t)) wake = t + kDueStepUs;
  return wake;
}

// Sleeps on the monotonic clock to an absolute deadline, so that a signal
// that wakes the sleep early does not shorten it.
void sleep_us(double us) {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  // Nanoseconds past a second are carried into tv_sec.
  uint64_t ns = static_cast<uint64_t>(until.tv_nsec) + static_cast<uint64_t>(us * 1000.0);
  until.tv_sec += static_cast<time_t>(ns / 1000000000);
  until.tv_nsec = static_cast<long>(ns % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Sleeps until shortly before the wake, however near, and no later than
// the next host event drain, so that keys are still read every 4 ms.
void sleep_until(double t, double wake) {
  // The sleep ends kSleepMarginUs before the wake, and a wait that is already due returns at once.
  wake = std::min(wake, static_cast<double>(g_pump.last_event_poll_us + kEventDrainUs));
  double wait = wake - kSleepMarginUs - t;
  if (wait <= 0) return;
  uint64_t t0 = SDL_GetPerformanceCounter();
  sleep_us(wait);
  g_pump.idle_sleep_ms_total += clock_ticks_to_us(SDL_GetPerformanceCounter() - t0, g_pump.perf_freq) / 1000.0;
}

void idle_wait(const CpuState *c, uint64_t now, uint32_t at) {
  double t = static_cast<double>(now);
  double wake = wake_time(t);
  // A wake that is not ahead of now means something is due; the poll goes on without waiting.
  if (!(wake > t)) return;
  uint64_t n = ++g_pump.counts.idle;
  if (g_pump.idle_log && n <= kIdleLogLines)
    std::fprintf(stderr, "idle at %05X: %.4f -> %.4f (tick %.4f frame %.4f) ifl=%d imr=%02X\n", at, t / 1e6,
                 wake / 1e6, g_pump.next_irq0_us / 1e6, g_pump.frame_tick_us / 1e6, c->ifl, g_io.pic_mask);
  // A headless run jumps its clock just past the wake instead of sleeping.
  if (headless())
    g_pump.virtual_clock_us = static_cast<uint64_t>(wake) + 1;
  else
    sleep_until(t, wake);
}

}  // namespace

// With a cost of 50 ns, 3000 writes give 150 µs.
uint64_t work_us(uint32_t writes) { return writes * kWriteCostNs / 1000; }

// A zero frequency gives 0 instead of dividing by zero.
uint64_t clock_ticks_to_us(uint64_t ticks, uint64_t freq) {
  return freq ? mul_div(ticks, kUsPerSecond, freq) : 0;
}

uint64_t platform_now_us() { return headless() ? g_pump.virtual_clock_us : host_clock_us(); }

void scan_push(uint8_t code) {
  // One slot stays free to tell a full ring from an empty one; a code that meets a full ring is
  // dropped.
  int next = (g_pump.scan_write + 1) % kScanRingSize;
  if (next == g_pump.scan_read) return;
  g_pump.scan_ring[g_pump.scan_write] = code;
  g_pump.scan_write = next;
}

void platform_install() {
  // Every vector first points at the IRET stub; 08h and 09h are then set to the BIOS handlers,
  // registered at those far addresses so that deliver's lookup finds them.
  for (int v = 0; v < 256; ++v) {
    wr16(0, static_cast<uint16_t>(v * 4), kBiosIretOff);
    wr16(0, static_cast<uint16_t>(v * 4 + 2), kBiosSeg);
  }
  wr16(0, 0x08 * 4, kBiosInt08Off);
  wr16(0, 0x09 * 4, kBiosInt09Off);
  far_register_abs(kBiosSeg, kBiosInt08Off, bios_int08, "bios_int08", 0);
  far_register_abs(kBiosSeg, kBiosInt09Off, bios_int09, "bios_int09", 0);
  far_register_abs(kBiosSeg, kBiosIretOff, bios_dummy, "bios_iret", 0);
  rt_poll_fn = poll;
  rt_clock_us = platform_now_us;
  rt_fault_hook = platform_finish_outputs;
  g_vga.status_hook = status_read;
  // A window run's time starts with the game, not with the window: opening
  // the window and the audio device can take seconds on a busy machine, and
  // the time limit, key script and screenshots must count as in a headless
  // run, whose virtual clock has not moved yet.
  g_pump.perf_origin = SDL_GetPerformanceCounter();
  double t = static_cast<double>(platform_now_us());
  g_pump.next_irq0_us = t + 1e6 / pit_ch0_hz();
  g_pump.frame_tick_us = t + kFramePeriodUs;
  g_pump.retrace_origin_us = t;
  g_pump.status_valid = 0;
  // The machine's set-up is not the game's work: the first poll charges
  // only what was written from here on.
  g_pump.last_mem_writes = g_mem_writes;
}

void poll(CpuState *c, uint32_t at) {
  // Before the clock moves: the stop line gives the time the stop came.
  if (platform_stop_signal()) call_exit();
  if (g_game_poll_hook) g_game_poll_hook();
  autofire_step();
  ++g_pump.counts.polls;
  // The game's work since the last poll happened before this instant: the
  // interrupts and sound due by its end are delivered now.
  if (headless()) g_pump.virtual_clock_us += work_us(g_mem_writes - g_pump.last_mem_writes);
  uint32_t writes_before = g_mem_writes;
  uint64_t now = platform_now_us();
  verbose_line(c, now, at);
  // The time limit renders sound exactly to the limit, then exits.
  if (now >= g_pump.limit_us) {
    // The sound of the run's whole time, however far the last step went.
    render_audio(g_pump.limit_us);
    call_exit();
  }
  rate_line(c, now);
  run_scripted(now);
  double t = static_cast<double>(now);
  // A timer more than kTimerBacklogUs behind drops its backlog and restarts from now.
  if (g_pump.next_irq0_us + kTimerBacklogUs < t) g_pump.next_irq0_us = t;
  bool delivered = deliver_due(c, now);
  frame_tick(now);
  drain_events(now);
  ctvoice_pump();
  render_audio(now);
  // A poll that delivered nothing and saw no writes waits. Otherwise a headless clock steps by at
  // least kBusyStepUs.
  if (!delivered && g_mem_writes == g_pump.last_mem_writes)
    idle_wait(c, now, at);
  else if (headless())
    g_pump.virtual_clock_us += std::max(kBusyStepUs, work_us(g_mem_writes - writes_before));
  g_pump.last_mem_writes = g_mem_writes;
}

void pump_mix_to_now() {
  // Headless runs mix from the poll alone; in a window run, render_audio works only when there is
  // no audio device.
  if (!headless()) render_audio(platform_now_us());
}

void deliver(CpuState *c, int irq) {
  // The vector of IRQn is at (8 + n) * 4, so IRQ1 uses 0x24. With no handler registered there, one
  // report is printed and the interrupt is skipped.
  uint16_t vec = static_cast<uint16_t>((8 + irq) * 4);
  uint16_t off = rd16(0, vec);
  uint16_t seg = rd16(0, static_cast<uint16_t>(vec + 2));
  GuestFn fn = far_lookup_ex(seg, off, nullptr, nullptr);
  if (!fn) {
    if (g_pump.irq_no_handler_count++ == 0)
      std::fprintf(stderr, "IRQ%d: vector %04X:%04X has no handler\n", irq, seg, off);
    return;
  }
  // Pushes FLAGS, CS and the fake return offset, clears IF, and runs the handler with CS set to
  // its segment before restoring CS.
  push16(c, static_cast<uint16_t>(kFlagsFixed | (c->ifl << kFlagsIfBit) | (c->df << kFlagsDfBit)));
  push16(c, c->cs);
  push16(c, kIretReturnOff);
  c->ifl = 0;
  uint16_t kept = c->cs;
  c->cs = seg;
  rt_isr_call(c, fn);
  c->cs = kept;
  ++(irq == 0 ? g_pump.counts.irq0 : g_pump.counts.irq1);
}

void status_read(VgaState *v) {
  uint64_t now = platform_now_us();
  // The answer is kept for the current instant, so repeated reads at one virtual time agree.
  if (!g_pump.status_valid || now != g_pump.status_at_us) {
    double phase = std::fmod(static_cast<double>(now) - g_pump.retrace_origin_us, kFramePeriodUs);
    g_pump.status_in_retrace = phase < kRetraceWindowUs ? 1 : 0;
    g_pump.status_at_us = now;
    g_pump.status_valid = 1;
  }
  v->in_retrace = g_pump.status_in_retrace;
}

int bios_int08(CpuState *c) {
  // The BIOS tick count wraps at a day's ticks and sets the midnight flag.
  uint32_t ticks = rd32(kBiosDataSeg, kBiosTickOff) + 1;
  if (ticks >= kBiosTicksPerDay) {
    ticks = 0;
    wr8(kBiosDataSeg, kBiosMidnightOff, 1);
  }
  wr32(kBiosDataSeg, kBiosTickOff, ticks);
  return bios_iret(c);
}

int bios_int09(CpuState *c) {
  // Reads the data port, as a keyboard handler would, before returning.
  port_in8(kPortKbdData);
  return bios_iret(c);
}

int bios_dummy(CpuState *c) { return bios_iret(c); }
