// Creative voice block chains in guest memory, decoded into one 8-bit clip.
// Every size comes from the guest, so the walk is computed in 64 bits, stops
// at the first block that would read past emulated memory, never grows the
// clip beyond kVocMaxBytes and gives up a clip that would play longer than
// kVocMaxSeconds.
#include <algorithm>
#include <cstdlib>

#include "host/ctvoice.h"
#include "runtime/memory.h"

namespace {

constexpr int kMaxBlocks = 4096;
constexpr uint8_t kBlockEnd = 0;
constexpr uint8_t kBlockSound = 1;
constexpr uint8_t kBlockMore = 2;
constexpr uint8_t kBlockSilence = 3;
constexpr uint8_t kBlockRepeat = 6;
constexpr uint8_t kBlockRepeatEnd = 7;
constexpr uint8_t kCodecPcm8 = 0;
constexpr uint16_t kRepeatEndless = 0xFFFF;
constexpr uint32_t kDefaultRateHz = 8000;
constexpr uint8_t kSilenceByte = 0x80;
constexpr uint64_t kGrowthSlack = 1024;

struct VocWalk {
  uint64_t at;  // linear address of the current block
  uint8_t *data;
  uint64_t held;
  uint64_t capacity;
  uint32_t rate_hz;
  uint16_t repeat;
  uint64_t loop_start;
};

bool inside(uint64_t lin, uint64_t n) { return lin + n <= kRamSize; }
uint8_t peek(uint64_t lin) { return mem_read_lin(uint32_t(lin)); }
uint16_t peek16(uint64_t lin) { return uint16_t(peek(lin) | peek(lin + 1) << 8); }

void set_rate_once(VocWalk &w, uint8_t time_constant) {
  if (!w.rate_hz) w.rate_hz = 1000000u / (256u - time_constant);
}

// Room for `more` bytes; false ends the chain (cap reached or no memory,
// in which case the clip is given up entirely).
bool reserve(VocWalk &w, uint64_t more) {
  uint64_t need = w.held + more;
  if (need > kVocMaxBytes) return false;
  if (need <= w.capacity) return true;
  uint64_t capacity = std::min<uint64_t>(need * 2 + kGrowthSlack, kVocMaxBytes);
  auto *grown = static_cast<uint8_t *>(std::realloc(w.data, capacity));
  if (!grown) {
    std::free(w.data);
    w.data = nullptr;
    w.held = w.capacity = 0;
    return false;
  }
  w.data = grown;
  w.capacity = capacity;
  return true;
}

bool append_guest(VocWalk &w, uint64_t from, uint64_t n) {
  if (!inside(from, n) || !reserve(w, n)) return false;
  for (uint64_t i = 0; i < n; ++i) w.data[w.held + i] = peek(from + i);
  w.held += n;
  return true;
}

bool append_silence(VocWalk &w, uint64_t n) {
  if (!reserve(w, n)) return false;
  std::fill(w.data + w.held, w.data + w.held + n, kSilenceByte);
  w.held += n;
  return true;
}

bool sound_block(VocWalk &w, uint64_t body, uint64_t length) {
  if (!inside(body, 2)) return false;
  set_rate_once(w, peek(body));
  if (length < 2 || peek(body + 1) != kCodecPcm8) return true;
  return append_guest(w, body + 2, length - 2);
}

bool silence_block(VocWalk &w, uint64_t body) {
  if (!inside(body, 3)) return false;
  set_rate_once(w, peek(body + 2));
  return append_silence(w, uint64_t(peek16(body)) + 1);
}

// One block; false ends the chain.
bool voc_step(VocWalk &w) {
  if (!inside(w.at, 1)) return false;
  uint8_t type = peek(w.at);
  if (type == kBlockEnd || !inside(w.at, 4)) return false;
  uint64_t length = peek16(w.at + 1) | uint64_t(peek(w.at + 3)) << 16;
  uint64_t body = w.at + 4;
  uint64_t next = body + length;
  bool go_on = true;
  switch (type) {
    case kBlockSound: go_on = sound_block(w, body, length); break;
    case kBlockMore: go_on = append_guest(w, body, length); break;
    case kBlockSilence: go_on = silence_block(w, body); break;
    case kBlockRepeat:
      go_on = inside(body, 2);
      if (go_on) {
        w.repeat = peek16(body);
        w.loop_start = next;
      }
      break;
    case kBlockRepeatEnd:
      if (w.repeat != 0 && w.repeat != kRepeatEndless) {
        --w.repeat;
        next = w.loop_start;
      }
      break;
    default: break;
  }
  w.at = next;
  return go_on;
}

uint64_t playable_bytes(uint32_t rate_hz) { return uint64_t(rate_hz) * kVocMaxSeconds; }

}  // namespace

VoiceClip voc_decode(uint16_t seg, uint16_t off, bool *too_long) {
  VocWalk w{};
  w.at = lin_addr(seg, off);
  // Once the rate is known, a clip already past the bound need not be
  // walked to its end: it is given up whatever follows.
  for (int visits = 0; visits < kMaxBlocks; ++visits) {
    if (w.rate_hz && w.held > playable_bytes(w.rate_hz)) break;
    if (!voc_step(w)) break;
  }
  uint32_t rate_hz = w.rate_hz ? w.rate_hz : kDefaultRateHz;
  bool over = w.held > playable_bytes(rate_hz);
  if (too_long) *too_long = over;
  if (over) {
    std::free(w.data);
    return VoiceClip{nullptr, 0, rate_hz};
  }
  return VoiceClip{w.data, uint32_t(w.held), rate_hz};
}
