#include "tests/fuzz/fuzz_kit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "host/audio.h"
#include "host/ctvoice.h"
#include "host/platform.h"
#include "host/poll.h"
#include "runtime/dos.h"
#include "runtime/machine.h"
#include "runtime/ports.h"
#include "runtime/registry.h"
#include "runtime/unwind.h"
#include "runtime/vga.h"
#include "tests/support/demo_folder.h"
#include "tests/support/testkit.h"

namespace fuzz {

namespace {

constexpr int kMixRate = 44100;
constexpr int kMixFrames = 256;
constexpr int kPollsPerMix = 64;
// Back-edges between polls: the game's waits spin on guest memory, and with
// every back-edge instrumented a wait of the usual 1024 is slow.
constexpr int kBackEdgesPerPoll = 16;
// Inside an interrupt handler the timer comes no faster than at the game's
// own poll budget, so that a handler's work is not outpaced by the timer.
constexpr int kPollsPerNestedTimer = 1024 / kBackEdgesPerPoll;

std::vector<uint8_t> g_keys;
size_t g_next_key;
int g_key_every = 1;
int g_key_first = 0;
int g_polls;
uint32_t g_last_poll_at;

// The status port shows a retrace every other read, so waits for either
// edge end at once.
void toggle_retrace(VgaState *v) { v->in_retrace = !v->in_retrace; }

// What the host's pump does at a poll, without a clock: a timer interrupt
// whenever the guest takes one, the scripted keys, the voice status and
// some mixing.
void pump(CpuState *c, uint32_t at) {
  ++g_polls;
  g_last_poll_at = at;
  rt_poll_countdown = kBackEdgesPerPoll;
  bool open = c->ifl == 1 && rt_isr_depth() < kIsrGate;
  bool nested = rt_isr_depth() > 0;
  if (open && !(g_io.pic_mask & 1) && (!nested || g_polls % kPollsPerNestedTimer == 0)) deliver(c, 0);
  if (open && !(g_io.pic_mask & 2) && g_next_key < g_keys.size() && g_polls >= g_key_first &&
      g_polls % g_key_every == 0) {
    g_io.kbd_data = g_keys[g_next_key++];
    deliver(c, 1);
  }
  ctvoice_pump();
  if (g_polls % kPollsPerMix == 0) {
    int16_t out[2 * kMixFrames];
    audio_render(out, kMixFrames);
  }
}

// A call of a routine not translated yet ends the input where the game
// would stop today; any other fault is a finding.
struct Untranslated {};

[[noreturn]] void trap(int kind) {
  if (kind == kFaultNoTarget) throw Untranslated{};
  std::fprintf(stderr, "fuzz: fault %d\n", kind);
  std::abort();
}

}  // namespace

const std::filesystem::path &folder() {
  static DemoFolder demo;
  return demo.dir;
}

std::vector<uint8_t> demo_file(const char *name) {
  std::ifstream in(folder() / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void put(const char *name, const uint8_t *data, size_t size) {
  std::ofstream out(folder() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
}

void start(const char *tail) {
  static bool audio = (audio_init(kMixRate, 0), true);
  (void)audio;
  const std::filesystem::path &dir = folder();
  kit_reset();
  rt_trap = trap;
  if (machine_start(nullptr, dir.c_str(), tail, false) != 0) {
    std::fprintf(stderr, "fuzz: the machine does not start on %s\n", dir.c_str());
    std::abort();
  }
  dos_exit_hook = on_exit_request;
  constexpr uint16_t kGameDs = 0x22DF, kGameStackTop = 0x2CBE;
  g_cpu.ds = g_cpu.es = g_cpu.ss = kGameDs;
  g_cpu.sp = kGameStackTop;
  platform_install();
  g_vga.status_hook = toggle_retrace;
  audio_voice_stop();
  script_keys({}, 1, 0);
}

void quick_midi() { kit_intercept(0x1129, 0x00CF, 1); }

void script_keys(const std::vector<uint8_t> &codes, int every, int first) {
  g_keys = codes;
  g_next_key = 0;
  g_key_every = every > 0 ? every : 1;
  g_key_first = first;
}

namespace {

// Runs guest code; false when the game ended the program.
template <typename Fn>
bool guarded(const char *what, int polls, Fn fn) {
  g_polls = 0;
  kit_set_poll(pump, polls);
  try {
    fn();
  } catch (const RtExitRequest &) {
    return false;
  } catch (const Untranslated &) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "fuzz: %s reached a routine not translated yet\n", what);
    told = true;
    return false;
  } catch (const KitPollLimit &) {
    std::fprintf(stderr, "fuzz: %s still running after %d polls, the last at image %05X\n", what, polls,
                 static_cast<unsigned>(g_last_poll_at));
    std::abort();
  }
  return true;
}

}  // namespace

bool call(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args, int polls) {
  char what[16];
  std::snprintf(what, sizeof what, "%04X:%04X", seg, off);
  return guarded(what, polls, [&] { rt_call_args(&g_cpu, nullptr, seg, off, 0x0000, args); });
}

bool ticks(int n, int polls) {
  for (int i = 0; i < n; ++i)
    if (!guarded("the timer interrupt", polls, [&] { pump(&g_cpu, 0); })) return false;
  return true;
}

}  // namespace fuzz
