#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/story/story.h"
#include "game/world/world_vars.h"
#include "runtime/crt.h"
#include "tests/game/story/story_kit.h"
#include "tests/game/world/scenery_kit.h"

namespace {

using scenery_kit::RandModel;
using skit::events;
using skit::fmt;
using skit::log;
using skit::Strings;

constexpr int kFlyPicture = 0xCD, kLastFlyer = 0xCE, kFirstFlyer = 0xCF;
constexpr int kBoom = 0x60;

struct Size {
  int id;
  uint16_t w, h;
};

// Picture B is 200 x 100: explosions start at x 60..260, y 50..150. The
// 60-wide flyer's last frame puts its right edge exactly on column 2.
const Size kSizes[] = {{0xCB, 320, 200}, {0xCC, 60, 40}, {0xCD, 200, 100}, {0xCE, 60, 20}, {0xCF, 64, 30}};

class InterludeTest : public testing::Test {
 protected:
  void SetUp() override {
    skit::reset();
    far_register(kCrtCodeSeg, crt_entry::kRand, s_rand, "rand");
    for (const Size &s : kSizes) kit_sprite_size(s.id, s.w, s.h);
    for (int k = 0; k < 3; ++k) sysv::sprite_next_frame(kBoom + k).set(uint8_t(kBoom + (k + 1) % 3));
    sysv::draw_page.set(0xA000);

    kit_intercept(0x04A4, 0x11C6, 0).action = [](CpuState *) {
      for (int i = 0; i < sysv::kSpriteCount; ++i) sysv::sprite_wanted_flag(i).set(0);
      log("release all");
    };
    kit_intercept(0x116B, 0x05F9, 0).action = [](CpuState *) {
      log("load sprites" + skit::flagged(sysv::sprite_wanted, sysv::kSpriteCount));
    };
    skit::intercept_picture_scene();
    skit::script().on_event = [this](const std::string &e) {
      if (e.rfind("show", 0) != 0) return;
      int live = 0;
      for (int i = 0; i < worldv::kEffectCount; ++i) live += worldv::effects[i].life().get() != 0;
      most_live = std::max(most_live, live);
    };

    rt_poll_countdown = 1;
    kit_set_poll([](CpuState *, uint32_t) {
      rt_poll_countdown = 1;
      if (sysv::frame_wait.get()) {
        sysv::frame_wait.set(0);
        log("frame");
      }
    });
  }

  // The animation's frames after the picture, pages left out.
  static std::vector<Strings> frames() {
    std::vector<Strings> out;
    Strings cur;
    bool in = false;
    for (const std::string &e : events()) {
      if (!in) {
        in = e.rfind("picture", 0) == 0;
        continue;
      }
      if (e == "frame") {
        out.push_back(cur);
        cur.clear();
        continue;
      }
      if (e.rfind("copy ", 0) == 0) {
        cur.push_back(e.substr(0, 10));
        continue;
      }
      size_t at = e.find(" @");
      cur.push_back(at == std::string::npos ? e : e.substr(0, at) + e.substr(at + 6));
    }
    return out;
  }

  int most_live = 0;
};

TEST_F(InterludeTest, ASpriteRisesAndShrinksFor76Frames) {
  kit_call(0x05FC, 0x15E2);
  Strings start(events().begin(), events().begin() + 5);
  EXPECT_EQ(start, (Strings{"release all", "load sprites 203 204", "swap", "picture 203", "copy A800>A000"}));
  std::vector<Strings> f = frames();
  ASSERT_EQ(f.size(), 76u);
  for (int s = 4; s <= 79; ++s)
    EXPECT_EQ(f[size_t(s - 4)], (Strings{"copy A800>", fmt("shrunk 204 160,%d /%d", 140 - s / 2, s / 4), "show", "swap"}))
        << s;
  EXPECT_EQ(f.front()[1], "shrunk 204 160,138 /1");
  EXPECT_EQ(f.back()[1], "shrunk 204 160,101 /19");
  // The last frame is on display, the other page drawn next.
  EXPECT_EQ(sysv::draw_page.get(), 0xA000);
}

// One explosion: its place and the frames it has been drawn in.
struct Boom {
  int life = 0, sprite = 0, x = 0, y = 0, left = 0;
};

// What the screen shows of the explosions, frame by frame: a new one every
// other frame at the generator's next two draws, moved before it is drawn.
struct BoomModel {
  RandModel rand;
  Boom pool[5];
  Strings frame(int s) {
    if (s & 1) {
      int y = 50 + rand.next() % 101;
      int x = 60 + rand.next() % 201;
      for (Boom &b : pool)
        if (!b.life) {
          b = Boom{1, kBoom, x, y, 3};
          break;
        }
    }
    Strings drawn;
    for (Boom &b : pool) {
      if (b.left == 0) {
        b.life = 0;
      } else {
        --b.left;
        b.x -= 10;
        b.y -= 4;
      }
    }
    for (Boom &b : pool)
      if (b.life) {
        drawn.push_back(fmt("sprite %d %d,%d", b.sprite, b.x, b.y));
        b.sprite = kBoom + (b.sprite - kBoom + 1) % 3;
      }
    return drawn;
  }
};

TEST_F(InterludeTest, TwoFlyersComeOutOfTheDistanceThroughExplosions) {
  uint32_t seed = crt_rand_seed();
  // An explosion of the stage's last frame, still live in the top slot.
  plyv::EffectSlot left_over = worldv::effects[4];
  left_over.life().set(1);
  left_over.sprite().set(kBoom + 1);
  left_over.effect_lifetime().set(1);
  left_over.x().set(300);
  left_over.y().set(20);
  left_over.dx().set(-10);
  left_over.dy().set(-4);
  kit_call(0x05FC, 0x1691);
  Strings start(events().begin(), events().begin() + 4);
  EXPECT_EQ(start, (Strings{"release all", "load sprites 96 97 98 205 206 207", "swap", "picture 205"}));

  // 71 frames shrunk, then whole until the flyer is past the left edge:
  // 38 for the 64-wide one, 37 for the 60-wide one.
  std::vector<Strings> f = frames();
  ASSERT_EQ(f.size(), 109u + 108u);
  BoomModel booms{RandModel{seed}, {}};
  booms.pool[4] = Boom{1, kBoom + 1, 300, 20, 1};
  size_t k = 0;
  for (int flyer : {kFirstFlyer, kLastFlyer}) {
    SCOPED_TRACE(flyer);
    int s = 8;
    for (int n = 0; n < (flyer == kFirstFlyer ? 109 : 108); ++n, ++k) {
      SCOPED_TRACE(n);
      ++s;
      Strings want = {"copy A800>"};
      for (const std::string &b : booms.frame(s)) want.push_back(b);
      if (s < 80) {
        want.push_back(fmt("shrunk %d %d,100 /%d", flyer, 160 - s, (88 - s) / 4));
      } else {
        want.push_back(fmt("sprite %d %d,100", flyer, 160 - s));
        s += 2;
      }
      want.push_back("show");
      want.push_back("swap");
      ASSERT_EQ(f[k], want);
    }
  }
  // The first explosion starts in the first frame, drawn once moved.
  RandModel first{seed};
  int y = 50 + first.next() % 101, x = 60 + first.next() % 201;
  EXPECT_EQ(f[0][1], fmt("sprite 96 %d,%d", x - 10, y - 4));
  EXPECT_EQ(f[0][2], "sprite 97 290,16");
  EXPECT_EQ(f[70][f[70].size() - 3], "shrunk 207 81,100 /2");
  EXPECT_EQ(f[108][f[108].size() - 3], "sprite 207 -31,100");
  EXPECT_EQ(f[109][f[109].size() - 3], "shrunk 206 151,100 /19");
  EXPECT_EQ(f.back()[f.back().size() - 3], "sprite 206 -28,100");
  EXPECT_LE(most_live, 3);
  EXPECT_GE(most_live, 2);
  // The last explosions stay in the pool for the next stage start to clear.
  int live = 0;
  for (int i = 0; i < worldv::kEffectCount; ++i) live += worldv::effects[i].life().get() != 0;
  EXPECT_GT(live, 0);
}

}  // namespace
