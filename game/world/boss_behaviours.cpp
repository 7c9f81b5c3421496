// How each stage's boss fights: a small state machine per stage on the
// boss's state and counter that moves it, opens its weak point, calls in
// arms and fires its volleys. The number and order of the random draws is
// part of the game's one random sequence: a bullet's speed is drawn even
// when the bullet then finds no slot.
#include "game/calls.h"
#include "game/crt_calls.h"
#include "game/flow/flow_vars.h"
#include "game/player/player.h"
#include "game/player/player_vars.h"
#include "game/system/system_vars.h"
#include "game/world/world.h"
#include "game/world/world_vars.h"

namespace {

constexpr uint16_t kSeg = 0x05FC;
constexpr uint16_t kUpdateOff = 0x025C;

// The seven directions of every fan, from up-left to down-left.
constexpr uint16_t kBossFan[] = {6, 5, 4, 4, 4, 3, 2};
constexpr int kFanSize = sizeof kBossFan / sizeof kBossFan[0];
constexpr int kCompassPoints = 16;

constexpr int16_t kScreenRight = 320;

constexpr uint8_t kSpriteSeed = 0x57, kSpriteFan = 0x58, kSpriteLance = 0x59, kSpriteRing = 0x5A;
constexpr uint8_t kSpriteJitter = 0x5B, kSpriteAmbush = 0x5C, kSpriteBeam = 0x4E, kSpriteSpit = 0x5D;
// Kind 1 speeds up sideways as it flies.
constexpr uint16_t kKindPlain = 0, kKindAccel = 1;

// The three ways a fan's bullets are placed and drawn.
enum class FanStyle { kCentred, kJittered, kDownward };

struct Bullet {
  uint16_t dir, life, kind;
  uint8_t sprite;
  int16_t x, y;
  uint16_t speed;
};


const plyv::BossSlot &boss() { return worldv::boss; }

void fire(CpuState *c, const Bullet &b) {
  game_call(c, f_078E_2B20, 0x078E, 0x2B20, {b.dir, b.life, b.kind, b.sprite, w16(b.x), w16(b.y), b.speed});
}

// The free count of a finder's answer; a full pool answers 200, count 0.
int room(CpuState *c, GuestFn finder, uint16_t seg, uint16_t off) {
  game_call(c, finder, seg, off);
  return c->ax >> 8;
}
int bullet_room(CpuState *c) { return room(c, f_078E_2592, 0x078E, 0x2592); }
int enemy_room(CpuState *c) { return room(c, f_0A90_1B4E, 0x0A90, 0x1B4E); }

uint16_t rand_mod(CpuState *c, uint16_t n) { return static_cast<uint16_t>(static_cast<uint16_t>(crt_rand(c)) % n); }
uint16_t bullet_speed(CpuState *c) { return w16(rand_mod(c, 5) + 2); }

void back_edge(CpuState *c) { rt_poll_tick(c, image_addr(kSeg, kUpdateOff)); }

void set_state(uint8_t state) { boss().state().set(state); }
void restart(uint8_t state) {
  boss().state().set(state);
  boss().counter().set(0);
}

// Seven bullets: around the centre, around it with a random jitter, or
// from the boss's left edge downward.
void fan(CpuState *c, FanStyle style, int16_t x, uint8_t sprite) {
  int16_t y = boss().y().get();
  for (int i = 0; i < kFanSize; ++i) {
    uint16_t speed = bullet_speed(c);
    int16_t row = style == FanStyle::kDownward ? s16(y + 10 * i) : s16(y + (i - 3) * 10);
    if (style == FanStyle::kJittered) row = s16(row + static_cast<int16_t>(rand_mod(c, 17)) - 8);
    fire(c, {kBossFan[i], 2, kKindAccel, sprite, x, row, speed});
    back_edge(c);
  }
}

bool odd(uint8_t counter) { return counter & 1; }

// Lunges at the ship while it is close ahead, and fires a seed volley and
// a lance every seventh frame.
void behave_sky(CpuState *c, const BossFrame &f) {
  const plyv::BossSlot &b = boss();
  if (s16(b.x().get() + f.hw) < kScreenRight) b.dx().set(0);
  int16_t py = plyv::player_y.get();
  int16_t dy = b.dy().get();
  if (s16(b.x().get() - plyv::player_x.get() - f.hw) < 20)
    b.dy().set(py > b.y().get() ? 16 : -16);
  else if (dy == 16 || dy == -16)
    b.dy().set(s16(dy >> 4));
  if (b.counter().get() > 6) {
    int16_t y = b.y().get();
    for (uint16_t dir : {3, 4, 5}) fire(c, {dir, 1, kKindAccel, kSpriteSeed, f.left, y, 1});
    fire(c, {4, 10, b.bullet_kind().get(), kSpriteLance, s16(b.x().get() - 10), s16(y + 30), 7});
    b.counter().set(0);
  }
}

// Guarded by arms; the weak point opens with the second new pair.
void behave_stars(CpuState *c, const BossFrame &f) {
  const plyv::BossSlot &b = boss();
  if (enemy_room(c) == worldv::kEnemyCount) {
    boss_arms(c);
    b.shrink().set(static_cast<uint8_t>(b.shrink().get() + 1));
    if (b.shrink().get() == 2) worldv::boss_vulnerable.set(1);
  }
  if (w16(b.x().get()) <= w16(kScreenRight - f.hw)) b.dx().set(0);
  if (bullet_room(c) > 27) {
    for (uint16_t dir : {3, 4, 5}) fire(c, {dir, 1, b.bullet_kind().get(), kSpriteFan, f.left, b.y().get(), 4});
  }
}

constexpr uint8_t kStateAttack = 0, kStateRecede = 5;
constexpr uint8_t kNearest = 1;

// Comes near, fans, and draws back into the distance, over and over.
void behave_night(CpuState *c) {
  const plyv::BossSlot &b = boss();
  switch (b.state().get()) {
    case worldv::kBossStateFar:
      if (b.shrink().get() == kNearest) {
        restart(kStateAttack);
        worldv::boss_vulnerable.set(1);
      } else {
        b.shrink().set(static_cast<uint8_t>(b.shrink().get() - 1));
      }
      break;
    case kStateAttack:
      if (odd(b.counter().get())) fan(c, FanStyle::kCentred, b.x().get(), kSpriteFan);
      if (b.counter().get() > 24) {
        set_state(kStateRecede);
        worldv::boss_vulnerable.set(0);
      }
      break;
    case kStateRecede:
      if (b.shrink().get() == worldv::kBossFarthest)
        set_state(worldv::kBossStateFar);
      else
        b.shrink().set(static_cast<uint8_t>(b.shrink().get() + 1));
      break;
    default:
      break;
  }
}

constexpr uint8_t kStateWait = 0, kStateAdvance = 1, kStateWithdraw = 2;

// Rings while the pool has room, and passes across the screen.
void behave_cycle(CpuState *c, const BossFrame &f) {
  const plyv::BossSlot &b = boss();
  if (bullet_room(c) > 16) {
    for (int d = 0; d < kCompassPoints; ++d) {
      uint16_t speed = bullet_speed(c);
      fire(c, {w16(d), 2, b.bullet_kind().get(), kSpriteRing, b.x().get(), b.y().get(), speed});
      back_edge(c);
    }
  }
  switch (b.state().get()) {
    case kStateWait:
      if (b.counter().get() > 20) {
        set_state(kStateAdvance);
        b.dx().set(-4);
      }
      break;
    case kStateAdvance:
      if (odd(b.counter().get())) fire(c, {4, 1, kKindAccel, kSpriteFan, f.left, b.y().get(), 4});
      // The jump lands the left edge at 160, well short of where it turned.
      if (s16(b.x().get() - f.hw) < 90) {
        b.x().set(s16(f.hw + 160));
        set_state(kStateWithdraw);
        b.dx().set(4);
      }
      break;
    case kStateWithdraw:
      if (s16(b.x().get() + f.hw) > s16(sysv::clip_x_max.get() + 30)) {
        b.x().set(s16(349 - f.hw));
        restart(kStateWait);
        b.dx().set(0);
      }
      break;
    default:
      break;
  }
}

constexpr uint8_t kStateEnter = 0, kStateHold = 1, kStateFans = 2, kStateAmbush = 3;

// The boss becomes part of the background page; the shown page follows.
void paint_into_background(CpuState *c, const BossFrame &f) {
  const plyv::BossSlot &b = boss();
  FarPtr entry = sysv::sprite_entry(b.sprite().get()).ptr();
  sysv::draw_page.set(worldv::kPageA800);
  sprite_draw(c, b.x().get(), b.y().get(), entry);
  sysv::draw_page.set(f.page);
}

// Bullets from the top and bottom edges: the two from the top cross where
// the ship is now.
void ambush(CpuState *c) {
  int16_t px = plyv::player_x.get(), py = plyv::player_y.get();
  int16_t t = s16(s16(24 * py) / 10);
  int16_t top = sysv::clip_y_min.get(), bottom = sysv::clip_y_max.get();
  const int16_t xs[] = {s16(px + t), s16(px + py)};
  fire(c, {5, 3, kKindPlain, kSpriteAmbush, xs[0], bottom, 3});
  fire(c, {6, 3, kKindPlain, kSpriteAmbush, xs[1], bottom, 3});
  fire(c, {3, 3, kKindPlain, kSpriteAmbush, xs[0], top, 3});
  fire(c, {2, 3, kKindPlain, kSpriteAmbush, xs[1], top, 3});
}

void behave_wave(CpuState *c, const BossFrame &f) {
  const plyv::BossSlot &b = boss();
  switch (b.state().get()) {
    case kStateEnter:
      if (s16(b.x().get() + f.hw) < sysv::clip_x_max.get()) {
        set_state(kStateAmbush);
        worldv::boss_vulnerable.set(1);
        paint_into_background(c, f);
        b.dx().set(0);
      }
      break;
    case kStateAmbush:
      if (rand_mod(c, 100) + 1 <= 15) ambush(c);
      if (b.counter().get() > 24) restart(kStateHold);
      break;
    case kStateHold:
      if (bullet_room(c) > 29) set_state(kStateFans);
      b.counter().set(0);
      break;
    case kStateFans:
      if (odd(b.counter().get())) fan(c, FanStyle::kJittered, b.x().get(), kSpriteJitter);
      if (b.counter().get() > 24) restart(kStateAmbush);
      break;
    default:
      break;
  }
}

constexpr uint8_t kStateBeam = 0, kStateShake = 1, kStateLull = 2, kStateDownFans = 3;

// Over five frames the boss jerks left, back and right, then the mirror.
void shake(const plyv::BossSlot &b) {
  uint8_t q = b.counter().get() / 5, m = b.counter().get() % 5;
  int step = (q % 2 == 0) ? (m - 3) * 4 : (3 - m) * 4;
  b.x().set(s16(b.x().get() + step));
}

void behave_water(CpuState *c, const BossFrame &f) {
  const plyv::BossSlot &b = boss();
  // Once halted it stays open.
  if (s16(b.x().get() + f.hw + 40) < kScreenRight) {
    b.dx().set(0);
    worldv::boss_vulnerable.set(1);
  }
  uint8_t counter = b.counter().get();
  switch (b.state().get()) {
    case kStateBeam:
      if (counter % 6 == 1) fire(c, {4, 30, 7, kSpriteBeam, f.left, s16(b.y().get() + 44), 13});
      if (counter > 10) restart(static_cast<uint8_t>(rand_mod(c, 2) + 1));
      break;
    case kStateShake:
      if (s16(b.x().get() + f.hw + 60) < kScreenRight) b.dx().set(3);
      shake(b);
      if (counter % 4 == 1) fire(c, {4, 30, 8, kSpriteSpit, s16(f.left - 8), b.y().get(), 6});
      if (counter > 10) restart(kStateBeam);
      break;
    case kStateLull:
      if (bullet_room(c) > 29) set_state(kStateDownFans);
      b.counter().set(0);
      break;
    case kStateDownFans:
      if (counter % 4 == 1) fan(c, FanStyle::kDownward, f.left, kSpriteFan);
      if (counter > 24) restart(static_cast<uint8_t>(rand_mod(c, 2)));
      break;
    default:
      break;
  }
}

}  // namespace

void boss_behave(CpuState *c, const BossFrame &f) {
  rt_poll_tick(c, image_addr(kSeg, kUpdateOff));
  switch (flowv::stage_index.get()) {
    case worldv::kStageSky: behave_sky(c, f); break;
    case worldv::kStageStars: behave_stars(c, f); break;
    case worldv::kStageNight: behave_night(c); break;
    case worldv::kStageCycle: behave_cycle(c, f); break;
    case worldv::kStageWave: behave_wave(c, f); break;
    case worldv::kStageWater: behave_water(c, f); break;
    default: break;
  }
}
