/*
 * Tests the voice routines in segment 113Eh and the driver doorway routines in segment 159Eh. They
 * run against fakes of the driver entry, which receives its function number in BX, of the card
 * detection and IRQ probe, and of the C runtime's fopen, fseek, fread and fclose. SetUp loads the
 * image, registers the routines, installs the fakes, puts the work buffer at kWorkSeg:0 and turns
 * voice on. The tests check which driver functions are called and in what order, which part of the
 * file a load reads, and where a start points ES:DI. They also check that the caller's DS, ES, DI
 * and SP come back unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/guest.h"
#include "game/sound/sound_vars.h"
#include "game/system/system_vars.h"
#include "runtime/crt.h"
#include "runtime/loader.h"
#include "tests/support/testkit.h"

namespace {

// Every driver call lands on the fake at this segment, so functions() can read each call's BX.
constexpr uint16_t kDriverSeg = 0x15E5;
constexpr uint16_t kProbeSeg = 0x159E;
constexpr uint16_t kWorkSeg = 0x3000;
// The far pointer the fake fopen returns in DX:AX. It must come back as the stream argument of
// fseek, fread and fclose, and as sysv::data_file.
constexpr FarPtr kStream{0x0010, 0x5000};
// Offset in the game's data segment that setup hands to driver function 5 in DI, with ES set to
// the data segment.
constexpr uint16_t kStatusOff = 0x10EE;
constexpr uint16_t kFromStart = 0;

// Register values a test gives the routines, to see them come back.
constexpr uint16_t kCallerDs = 0x1234, kCallerEs = 0x2345, kCallerDi = 0x3456;

// Entry offsets of the voice routines in segment 113Eh.
enum : uint16_t { kSetup = 0x0002, kShutdown = 0x0056, kStartBank = 0x007B, kStartLoaded = 0x010D, kLoad = 0x0178 };

// Where clip k of the bank starts inside it.
uint16_t bank_offset(int clip) {
  uint16_t off = 0;
  // Sums clip sizes from the first bank clip up to the clip before this one, with 16-bit wrap. The
  // first bank clip is therefore at offset 0, and clip 12 starts at 23040.
  for (int k = sndv::kVoiceBankFirst; k < clip; ++k) off = static_cast<uint16_t>(off + sndv::kVoiceClipBytes[k]);
  return off;
}

// The header word a test leaves at a clip's start: the offset of its first
// data block, different for every clip so a wrong clip shows.
uint16_t header_of(int clip) { return static_cast<uint16_t>(0x1A + clip); }

class VoiceTest : public testing::Test {
 protected:
  // SetUp is also called again at the top of some loops, which gives every case fresh fakes with
  // empty call logs.
  void SetUp() override {
    kit_reset();
    ASSERT_EQ(mz_load(nullptr, 0x0800, nullptr, nullptr), 0);
    recomp_register_all();
    driver = &kit_fake(kDriverSeg, 0x0000, 0, 0, "ctvoice_entry");
    detect = &kit_fake(kProbeSeg, 0x01F4, 0, 0, "sb_detect");
    // Detection succeeds with this AX. The failure test uses 2 instead.
    detect->ax = 6;
    detect->set_ax = true;
    irq_probe = &kit_fake(kProbeSeg, 0x00E8, 0, 0, "sb_irq_probe");
    irq_probe->action = [](CpuState *c) {
      sndv::sb_irq.set(7);
      c->ax = 7;
    };
    fopen = &kit_fake(kCrtCodeSeg, crt_entry::kFopen, 4);
    fopen->action = [](CpuState *c) {
      c->ax = kStream.off;
      c->dx = kStream.seg;
    };
    fseek = &kit_fake(kCrtCodeSeg, crt_entry::kFseek, 5);
    fread = &kit_fake(kCrtCodeSeg, crt_entry::kFread, 6);
    fclose = &kit_fake(kCrtCodeSeg, crt_entry::kFclose, 2);
    sysv::work_buffer.set(FarPtr{0, kWorkSeg});
    sndv::voice_off.set(0);
  }

  // Driver function numbers in the order the driver received them.
  std::vector<uint16_t> functions() const {
    std::vector<uint16_t> fns;
    for (const KitCall &k : driver->calls) fns.push_back(k.cpu.bx);
    return fns;
  }

  void put_bank_headers() {
    // Writes each bank clip's header word at offset 14h of that clip, the word a start adds to the
    // clip's place to find its first data block.
    for (int k = sndv::kVoiceBankFirst; k < sndv::kVoiceClips; ++k)
      wr16(kWorkSeg, static_cast<uint16_t>(bank_offset(k) + 0x14), header_of(k));
  }

  // The clip that the last start handed the driver, which must also be the
  // one kept in voice_clip_ptr.
  FarPtr started() const {
    if (driver->calls.empty()) {
      ADD_FAILURE() << "no clip was started";
      return FarPtr{};
    }
    const CpuState &c = driver->calls.back().cpu;
    // The last driver call must be function 6, and voice_clip_ptr must equal the ES:DI that call
    // received.
    EXPECT_EQ(c.bx, 6);
    FarPtr kept = sndv::voice_clip_ptr.get();
    EXPECT_EQ(kept.off, c.di);
    EXPECT_EQ(kept.seg, c.es);
    return FarPtr{c.di, c.es};
  }

  KitFake *driver, *detect, *irq_probe, *fopen, *fseek, *fread, *fclose;
};

TEST_F(VoiceTest, VoiceOffLeavesTheDriverAndTheFileAlone) {
  sndv::voice_off.set(1);
  put_bank_headers();
  // Each routine gets argument 9 and must return at once. SP coming back to kKitStackTop shows
  // each early return still balances the stack.
  for (uint16_t routine : {kSetup, kShutdown, kStartBank, kStartLoaded, kLoad}) kit_call(0x113E, routine, {9});
  EXPECT_TRUE(driver->calls.empty());
  EXPECT_TRUE(detect->calls.empty());
  EXPECT_TRUE(fopen->calls.empty());
  EXPECT_TRUE(fread->calls.empty());
  EXPECT_EQ(sndv::voice_status.get(), 0);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
}

TEST_F(VoiceTest, SetupGivesTheDriverPortLineInitStatusThenSpeaker) {
  g_cpu.ds = kCallerDs;
  g_cpu.es = kCallerEs;
  g_cpu.di = kCallerDi;
  kit_call(0x113E, kSetup);
  // Port 220h goes in with function 1, the probed line with function 2, and ES:DI at the status
  // word with function 5. Function 4 with AX 1 comes last.
  ASSERT_EQ(functions(), (std::vector<uint16_t>{1, 2, 3, 5, 4}));
  const uint16_t ds = guest_seg(kDataSeg);
  EXPECT_EQ(driver->calls[0].cpu.ax, 0x220);
  EXPECT_EQ(driver->calls[1].cpu.ax, 7) << "the line the probe found";
  EXPECT_EQ(driver->calls[3].cpu.es, ds);
  EXPECT_EQ(driver->calls[3].cpu.di, kStatusOff);
  EXPECT_EQ(driver->calls[4].cpu.ax, 1) << "speaker on";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(driver->calls[i].cpu.ds, ds) << i;
  EXPECT_EQ(detect->calls.size(), 1u);
  EXPECT_EQ(irq_probe->calls.size(), 1u);
  EXPECT_EQ(sndv::sb_port.get(), 0x220);
  EXPECT_EQ(sndv::voice_off.get(), 0);
  EXPECT_EQ(g_cpu.ds, kCallerDs);
  EXPECT_EQ(g_cpu.es, kCallerEs);
  EXPECT_EQ(g_cpu.di, kCallerDi);
  EXPECT_EQ(g_cpu.sp, kKitStackTop);
}

TEST_F(VoiceTest, FailedDetectionTurnsVoiceOffAfterOnlyTheSpeakerCall) {
  detect->ax = 2;  // an FM chip but no DSP
  kit_call(0x113E, kSetup);
  // When detection fails, only the speaker call reaches the driver, and voice_off is set to 1.
  // Shutdown then sends no function 9.
  ASSERT_EQ(functions(), (std::vector<uint16_t>{4}));
  EXPECT_EQ(driver->calls[0].cpu.ax, 1);
  EXPECT_TRUE(irq_probe->calls.empty());
  EXPECT_EQ(sndv::voice_off.get(), 1);
  kit_call(0x113E, kShutdown);
  EXPECT_EQ(driver->calls.size(), 1u) << "a driver never set up is not terminated";
}

TEST_F(VoiceTest, ShutdownTerminatesTheDriver) {
  kit_call(0x113E, kShutdown);
  EXPECT_EQ(functions(), (std::vector<uint16_t>{9}));
}

TEST_F(VoiceTest, LoadSeeksToTheClipAndReadsItIntoTheWorkBuffer) {
  struct Case {
    uint16_t arg;
    int32_t offset;
    uint16_t bytes;
  } cases[] = {
      {0, 0, 17423},          {1, 17423, 14037},       {7, 120389, 16161},      {8, 136550, 62440},
      {17, 136550, 62440},    {255, 136550, 62440},    {0x0101, 17423, 14037},  {0xFF08, 136550, 62440},
  };
  // Arguments 8, 17 and 255 all read the whole bank: 62440 bytes from 136550. Arguments 0101h and
  // FF08h read as clips 1 and 8, so the high byte plays no part in these cases. The fseek offset
  // is passed as its low word and then its high word.
  for (const Case &k : cases) {
    SetUp();
    kit_call(0x113E, kLoad, {k.arg});
    ASSERT_EQ(fopen->calls.size(), 1u) << k.arg;
    const std::vector<uint16_t> &open = fopen->calls[0].args;
    EXPECT_EQ(kit_peek_str(open[1], open[0]), "voice.dat");
    EXPECT_EQ(kit_peek_str(open[3], open[2]), "rb");
    ASSERT_EQ(fseek->calls.size(), 1u);
    EXPECT_EQ(fseek->calls[0].args,
              (std::vector<uint16_t>{kStream.off, kStream.seg, uint16_t(k.offset), uint16_t(k.offset >> 16), kFromStart}))
        << k.arg;
    ASSERT_EQ(fread->calls.size(), 1u);
    EXPECT_EQ(fread->calls[0].args, (std::vector<uint16_t>{0, kWorkSeg, k.bytes, 1, kStream.off, kStream.seg})) << k.arg;
    ASSERT_EQ(fclose->calls.size(), 1u);
    EXPECT_EQ(fclose->calls[0].args, (std::vector<uint16_t>{kStream.off, kStream.seg}));
    FarPtr file = sysv::data_file.get();
    EXPECT_EQ(file.off, kStream.off);
    EXPECT_EQ(file.seg, kStream.seg);
    EXPECT_TRUE(driver->calls.empty()) << "loading never starts a clip";
    EXPECT_EQ(g_cpu.sp, kKitStackTop);
  }
}

TEST_F(VoiceTest, StartOfABankClipStopsThenStartsAtItsFirstDataBlock) {
  struct Case {
    int16_t arg;
    int clip;
  } cases[] = {{8, 8}, {9, 9}, {12, 12}, {17, 17}, {7, 8}, {0, 8}, {-3, 8}, {-32768, 8}};
  for (const Case &k : cases) {
    SetUp();
    put_bank_headers();
    g_cpu.es = kCallerEs;
    g_cpu.di = kCallerDi;
    kit_call(0x113E, kStartBank, {uint16_t(k.arg)});
    // Each start stops the driver with function 8 before starting with function 6.
    ASSERT_EQ(functions(), (std::vector<uint16_t>{8, 6})) << k.arg;
    FarPtr p = started();
    EXPECT_EQ(p.seg, kWorkSeg);
    EXPECT_EQ(p.off, bank_offset(k.clip) + header_of(k.clip)) << k.arg;
    EXPECT_EQ(g_cpu.es, kCallerEs);
    EXPECT_EQ(g_cpu.di, kCallerDi);
  }
  EXPECT_EQ(bank_offset(17), 58907);
  EXPECT_EQ(bank_offset(12), 23040);
}

TEST_F(VoiceTest, ClipNumbersPastTheBankPlayNothing) {
  put_bank_headers();
  const FarPtr before{0x4444, 0x5555};
  sndv::voice_clip_ptr.set(before);
  // None of these arguments reaches the driver, and the pointer kept from before stays as it was.
  for (int16_t arg : {18, 19, 255, 32767}) kit_call(0x113E, kStartBank, {uint16_t(arg)});
  EXPECT_TRUE(driver->calls.empty());
  EXPECT_EQ(sndv::voice_clip_ptr.get().off, before.off);
  EXPECT_EQ(sndv::voice_clip_ptr.get().seg, before.seg);
}

TEST_F(VoiceTest, StartOfTheLoadedClipTakesTheBufferStart) {
  put_bank_headers();
  kit_call(0x113E, kStartLoaded);
  ASSERT_EQ(functions(), (std::vector<uint16_t>{8, 6}));
  FarPtr p = started();
  // The loaded clip is taken from the buffer's start, where a bank load leaves clip 8, whose
  // header word put_bank_headers wrote at offset 14h.
  EXPECT_EQ(p.off, header_of(8)) << "after a bank load this is clip 8";
  EXPECT_EQ(p.seg, kWorkSeg);
}

// A header word or a buffer offset that runs past 64 KB wraps in the
// buffer's segment, as the DOS program's 16-bit additions did.
TEST_F(VoiceTest, PlaceWrapsInsideTheBufferSegment) {
  // Example: 8000h + 58907 + F000h = 153115, kept to 16 bits this gives 22043, still in kWorkSeg.
  sysv::work_buffer.set(FarPtr{0x8000, kWorkSeg});
  put_bank_headers();
  wr16(kWorkSeg, static_cast<uint16_t>(0x8000 + bank_offset(17) + 0x14), 0xF000);
  kit_call(0x113E, kStartBank, {17});
  FarPtr p = started();
  EXPECT_EQ(p.seg, kWorkSeg);
  EXPECT_EQ(p.off, uint16_t(0x8000 + bank_offset(17) + 0xF000));
}

// The keyboard handler starts call-outs from inside its interrupt, which can
// come at the poll in the start's summing loop: the interrupted start must
// still hand the driver its own clip.
TEST_F(VoiceTest, CallOutFromAnInterruptInsideTheLoopDoesNotShiftTheStart) {
  put_bank_headers();
  bool fired = false;
  // The hook fires only once, at the third poll, and starts clip 11 from inside the outer start.
  kit_set_poll(
      [&fired](CpuState *, uint32_t) {
        if (fired) return;
        fired = true;
        kit_call(0x113E, kStartBank, {11});
      },
      10);
  rt_poll_countdown = 3;
  kit_call(0x113E, kStartBank, {17});
  ASSERT_TRUE(fired);
  // The outer stop comes first, then the inner stop and start, and then the outer start, which
  // must still carry clip 17.
  ASSERT_EQ(functions(), (std::vector<uint16_t>{8, 8, 6, 6}));
  const CpuState &inner = driver->calls[2].cpu;
  EXPECT_EQ(inner.di, bank_offset(11) + header_of(11));
  FarPtr p = started();
  EXPECT_EQ(p.off, bank_offset(17) + header_of(17));
  EXPECT_EQ(p.seg, kWorkSeg);
}

// off is the routine's offset in the probe segment, args are pushed as a caller would push them,
// and fn is the BX the driver must see.
struct WrapperCase {
  uint16_t off;
  std::vector<uint16_t> args;
  uint16_t fn;
  // Registers the driver must see; ES:DI only where the routine loads them.
  bool ptr;
  uint16_t ax, cx, dx;
};

// Every routine of the driver's doorway: its function number, its
// registers, and ES, DI and DS as the caller had them afterwards.
TEST_F(VoiceTest, DriverRoutinesLoadTheirRegisters) {
  // AX comes in holding a value no routine loads, so a load shows.
  constexpr uint16_t kCallerAx = 0x7777;
  // Routines 03DFh and 0458h pass their argument in AX. Routine 0415h takes ES:DI from its first
  // two words, then CX, DX and AX from the next three.
  const WrapperCase cases[] = {
      {0x03DF, {1}, 4, false, 1, 0, 0},
      {0x03DF, {0}, 4, false, 0, 0, 0},
      {0x03EF, {0x0102, 0x0304}, 5, true, kCallerAx, 0, 0},
      {0x0403, {}, 8, false, kCallerAx, 0, 0},
      {0x040C, {}, 9, false, kCallerAx, 0, 0},
      {0x0415, {0x0102, 0x0304, 0x1111, 0x0002, 8000}, 7, true, 8000, 0x1111, 0x0002},
      {0x0432, {0x0102, 0x0304}, 6, true, kCallerAx, 0, 0},
      {0x0446, {}, 10, false, kCallerAx, 0, 0},
      {0x044F, {}, 11, false, kCallerAx, 0, 0},
      {0x0458, {1}, 12, false, 1, 0, 0},
      {0x0458, {0}, 12, false, 0, 0, 0},
  };
  for (const WrapperCase &k : cases) {
    SetUp();
    g_cpu.ax = kCallerAx;
    g_cpu.cx = g_cpu.dx = 0;
    g_cpu.ds = kCallerDs;
    g_cpu.es = kCallerEs;
    g_cpu.di = kCallerDi;
    // The fake returns 0BADh in AX. The check after the call shows each routine hands that value
    // back to its caller.
    driver->ax = 0x0BAD;
    driver->set_ax = true;
    // Arguments are pushed last first, so the first one ends up lowest on the stack. The caller
    // pops them after the call, which leaves the SP check to prove the routine itself is balanced.
    for (size_t i = k.args.size(); i-- > 0;) push16(&g_cpu, k.args[i]);
    kit_call(kProbeSeg, k.off);
    g_cpu.sp = static_cast<uint16_t>(g_cpu.sp + 2 * k.args.size());
    ASSERT_EQ(functions(), (std::vector<uint16_t>{k.fn})) << std::hex << k.off;
    const CpuState &seen = driver->calls[0].cpu;
    EXPECT_EQ(seen.ax, k.ax) << std::hex << k.off;
    EXPECT_EQ(seen.cx, k.cx) << std::hex << k.off;
    EXPECT_EQ(seen.dx, k.dx) << std::hex << k.off;
    EXPECT_EQ(seen.es, k.ptr ? 0x0304 : kCallerEs) << std::hex << k.off;
    EXPECT_EQ(seen.di, k.ptr ? 0x0102 : kCallerDi) << std::hex << k.off;
    EXPECT_EQ(g_cpu.ax, 0x0BAD) << "the driver's result";
    EXPECT_EQ(g_cpu.ds, kCallerDs);
    EXPECT_EQ(g_cpu.es, kCallerEs);
    EXPECT_EQ(g_cpu.di, kCallerDi);
    EXPECT_EQ(g_cpu.sp, kKitStackTop);
  }
}

}  // namespace
