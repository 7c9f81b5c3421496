/*
 * Checks the emulator's 8- and 16-bit flag-computing arithmetic, shifts, division and flags-word
 * packing. Fixed tables cover edge cases such as carries, overflow, masked shift counts and
 * division faults. On x86-64 hosts, inline assembly runs the same operations on the host CPU, and
 * its flags must match the emulator's exhaustively for 8-bit add and sub and over large seeded
 * samples for the 16-bit operations.
 */
#include <gtest/gtest.h>

#include <random>

#include "runtime/cpu.h"
#include "runtime/memory.h"
#include "tests/support/testkit.h"

namespace {

// The argument order cf, zf, sf, of, pf, af matches the FlagBlock field order.
FlagBlock flags_of(uint8_t cf, uint8_t zf, uint8_t sf, uint8_t of, uint8_t pf, uint8_t af) {
  return FlagBlock{cf, zf, sf, of, pf, af};
}

bool same(const FlagBlock &a, const FlagBlock &b) {
  return a.cf == b.cf && a.zf == b.zf && a.sf == b.sf && a.of == b.of && a.pf == b.pf && a.af == b.af;
}

// 7 is neither 0 nor 1, so any flag a helper leaves alone is still visible after the call.
constexpr uint8_t kUntouched = 7;
FlagBlock untouched() { return FlagBlock{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}; }

struct ArithCase {
  const char *what;
  uint16_t (*op)(FlagBlock *, uint16_t, uint16_t, int);
  uint16_t a, b;
  int carry;
  uint16_t result;
  FlagBlock flags;  // cf zf sf of pf af
};

// These adapters give add16, sub16 and neg16 one shared signature; neg ignores b and the carry in.
uint16_t add_op(FlagBlock *f, uint16_t a, uint16_t b, int c) { return add16(f, a, b, c); }
uint16_t sub_op(FlagBlock *f, uint16_t a, uint16_t b, int c) { return sub16(f, a, b, c); }
uint16_t neg_op(FlagBlock *f, uint16_t a, uint16_t, int) { return neg16(f, a); }

TEST(CpuArith, EdgeCases) {
  // For example, 7FFFh + 1 = 8000h: a positive plus a positive gives a negative result, so OF and
  // SF are set while CF is clear. Negating 8000h gives 8000h again with OF set, and CF is set
  // because the operand is nonzero.
  const ArithCase cases[] = {
      {"add FFFF+1", add_op, 0xFFFF, 0x0001, 0, 0x0000, flags_of(1, 1, 0, 0, 1, 1)},
      {"add 7FFF+1", add_op, 0x7FFF, 0x0001, 0, 0x8000, flags_of(0, 0, 1, 1, 1, 1)},
      {"sbb 0-FFFF-1", sub_op, 0x0000, 0xFFFF, 1, 0x0000, flags_of(1, 1, 0, 0, 1, 1)},
      // Equal operands borrow only through the borrow in; random pairs
      // almost never meet this case.
      {"sbb 5-5-1", sub_op, 0x0005, 0x0005, 1, 0xFFFF, flags_of(1, 0, 1, 0, 1, 1)},
      {"adc FFFF+0+1", add_op, 0xFFFF, 0x0000, 1, 0x0000, flags_of(1, 1, 0, 0, 1, 1)},
      {"neg 8000", neg_op, 0x8000, 0, 0, 0x8000, flags_of(1, 0, 1, 1, 1, 0)},
      {"neg 0", neg_op, 0x0000, 0, 0, 0x0000, flags_of(0, 1, 0, 0, 1, 0)},
  };
  for (const ArithCase &c : cases) {
    FlagBlock f = untouched();
    EXPECT_EQ(c.op(&f, c.a, c.b, c.carry), c.result) << c.what;
    EXPECT_TRUE(same(f, c.flags)) << c.what << ": cf" << int(f.cf) << " zf" << int(f.zf) << " sf" << int(f.sf)
                                  << " of" << int(f.of) << " pf" << int(f.pf) << " af" << int(f.af);
  }
}

struct ShiftCase {
  const char *what;
  uint16_t (*op)(FlagBlock *, uint16_t, unsigned);
  uint16_t a;
  unsigned count;
  uint16_t result;
  int cf, of, sf;  // -1: not checked
  // false means the call must leave every flag at kUntouched.
  bool touched;
};

TEST(CpuShift, EdgeCases) {
  // The counts are taken modulo 32, so 32 acts as 0 and changes neither the value nor any flag. A
  // count of 16 still shifts out bit 0 of 0001h into CF, while 17 leaves CF clear.
  const ShiftCase cases[] = {
      {"shl by 32 is masked to 0", shl16, 0x1234, 32, 0x1234, -1, -1, -1, false},
      {"shr by 0", shr16, 0x1234, 0, 0x1234, -1, -1, -1, false},
      {"shl 8001 by 1", shl16, 0x8001, 1, 0x0002, 1, 1, 0, true},
      {"shl 1 by 16", shl16, 0x0001, 16, 0x0000, 1, 1, 0, true},
      {"shl 1 by 17", shl16, 0x0001, 17, 0x0000, 0, 0, 0, true},
      {"shr 8000 by 1", shr16, 0x8000, 1, 0x4000, 0, 1, 0, true},
      {"shr 8000 by 16", shr16, 0x8000, 16, 0x0000, 1, 0, 0, true},
      {"shr 8000 by 17", shr16, 0x8000, 17, 0x0000, 0, 0, 0, true},
      {"sar 8000 by 20", sar16, 0x8000, 20, 0xFFFF, 1, 0, 1, true},
      {"sar 4000 by 16", sar16, 0x4000, 16, 0x0000, 0, 0, 0, true},
  };
  for (const ShiftCase &c : cases) {
    FlagBlock f = untouched();
    EXPECT_EQ(c.op(&f, c.a, c.count), c.result) << c.what;
    if (!c.touched) {
      EXPECT_TRUE(same(f, untouched())) << c.what;
      continue;
    }
    // A shift must never write AF.
    EXPECT_EQ(f.af, kUntouched) << c.what;
    if (c.cf >= 0) {
      EXPECT_EQ(f.cf, c.cf) << c.what;
    }
    if (c.of >= 0) {
      EXPECT_EQ(f.of, c.of) << c.what;
    }
    if (c.sf >= 0) {
      EXPECT_EQ(f.sf, c.sf) << c.what;
    }
  }
}

class CpuDivide : public testing::Test {
 protected:
  void SetUp() override { kit_reset(); }
};

struct DivCase {
  bool is_signed;
  uint16_t dx, ax, divisor;
  bool faults;
  uint16_t q, r;
};

TEST_F(CpuDivide, Table) {
  // A fault is expected when the quotient overflows 16 bits or the divisor is 0. For example,
  // 10000h / 1 overflows, and so does -32768 / -1. Signed results truncate toward zero: FFFFFFF9h
  // (-7) / 2 gives quotient FFFDh (-3) and remainder FFFFh (-1).
  const DivCase cases[] = {
      {false, 0x0001, 0x0000, 1, true, 0, 0},
      {false, 0x0001, 0x0000, 2, false, 0x8000, 0},
      {false, 0x0000, 0x0007, 0, true, 0, 0},
      {true, 0xFFFF, 0x8000, 1, false, 0x8000, 0},
      {true, 0xFFFF, 0x8000, 0xFFFF, true, 0, 0},
      {true, 0xFFFF, 0xFFF9, 2, false, 0xFFFD, 0xFFFF},
      {true, 0x0000, 0x0001, 0, true, 0, 0},
      // The largest quotients that fit, and the first that do not.
      {false, 0x0001, 0xFFFE, 2, false, 0xFFFF, 0},
      {false, 0xFFFE, 0xFFFF, 0xFFFF, false, 0xFFFF, 0xFFFE},
      {false, 0xFFFF, 0x0000, 0xFFFF, true, 0, 0},
      {true, 0x0000, 0xFFFF, 2, false, 0x7FFF, 1},
      {true, 0x0001, 0x0000, 2, true, 0, 0},
      // Remainders: unsigned, and with the dividend's sign.
      {false, 0x0002, 0x0002, 3, false, 0xAAAB, 1},
      {true, 0x0001, 0x86A3, 0xFFF9, false, 0xC832, 1},       // 100003 / -7
      {true, 0xFFFE, 0x795D, 7, false, 0xC832, 0xFFFF},       // -100003 / 7
  };
  for (const DivCase &c : cases) {
    g_cpu.dx = c.dx;
    g_cpu.ax = c.ax;
    // CF is preset to 1 so that the test can show division leaves the flags unchanged.
    g_cpu.cf = 1;
    int kind = 0;
    // A fault surfaces as a KitTrap of kind 2. The image address 12345h is only passed through for
    // the fault report.
    try {
      if (c.is_signed)
        idiv16(&g_cpu, c.divisor, 0x12345);
      else
        div16(&g_cpu, c.divisor, 0x12345);
    } catch (const KitTrap &t) {
      kind = t.kind;
    }
    SCOPED_TRACE(testing::Message() << (c.is_signed ? "idiv " : "div ") << std::hex << c.dx << ":" << c.ax << " / "
                                    << c.divisor);
    if (c.faults) {
      EXPECT_EQ(kind, 2);
      continue;
    }
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(g_cpu.ax, c.q);
    EXPECT_EQ(g_cpu.dx, c.r);
    EXPECT_EQ(g_cpu.cf, 1) << "division leaves the flags";
  }
}

TEST(CpuDivideDeath, FaultLineWithoutTrap) {
  // With rt_trap cleared, a fault ends the process with a message naming the kind, the helper and
  // the image address as five hex digits.
  EXPECT_DEATH(
      {
        kit_reset();
        rt_trap = nullptr;
        g_cpu.dx = 1;
        g_cpu.ax = 0;
        div16(&g_cpu, 1, 0x0ABCD);
      },
      "recomp fault 2 \\(div16\\) at image 0ABCD");
}

TEST(CpuFlagsWord, PackAndUnpack) {
  CpuState c{};
  c.cf = c.of = c.ifl = 1;
  // Bit 1 is set in the packed word even though no flag holds it.
  EXPECT_EQ(cpu_flags_word(&c), 0x0001 | 0x0002 | 0x0200 | 0x0800);
  CpuState d{};
  cpu_set_flags_word(&d, 0xFFFF);
  // Writing FFFFh and reading it back keeps only the eight stored flags plus bit 1, so bit 8 and
  // bits 12..15 read as 0.
  EXPECT_EQ(cpu_flags_word(&d), 0x0ED7);
  EXPECT_TRUE(d.cf && d.pf && d.af && d.zf && d.sf && d.ifl && d.df && d.of);
}

#if defined(__x86_64__)

// The host CPU as the reference: lahf gives SF ZF AF PF CF, seto gives OF.
FlagBlock host_flags(uint8_t ah, uint8_t of) {
  // In AH after lahf, CF is bit 0, PF bit 2, AF bit 4, ZF bit 6 and SF bit 7.
  return FlagBlock{uint8_t(ah & 1), uint8_t((ah >> 6) & 1), uint8_t((ah >> 7) & 1), of, uint8_t((ah >> 2) & 1),
                   uint8_t((ah >> 4) & 1)};
}

// btl copies the carry in into the host CF so that adc and sbb use it. seto and lahf then capture
// the flags before any other instruction can change them. lahf writes AH, which is why rax is
// listed as clobbered.
#define HOST_BINOP(width, insn, a, b, cin, res, fl)                                              \
  do {                                                                                           \
    uint16_t ax_;                                                                                \
    uint8_t of_;                                                                                 \
    uint16_t r_ = (a);                                                                           \
    asm("btl $0, %k[c]\n\t" insn " %" width "[b], %" width "[r]\n\t"                             \
        "seto %[o]\n\tlahf\n\tmovw %%ax, %[f]"                                                   \
        : [r] "+q"(r_), [o] "=q"(of_), [f] "=q"(ax_)                                             \
        : [b] "q"(uint16_t(b)), [c] "r"(uint32_t(cin))                                           \
        : "cc", "rax");                                                                          \
    (res) = r_;                                                                                  \
    (fl) = host_flags(uint8_t(ax_ >> 8), of_);                                                   \
  } while (0)

TEST(CpuVsHost, EightBitAddAndSubExhaustive) {
  // All 65536 operand pairs are tried for both add and sub, so any disagreement with the host is
  // found.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      FlagBlock mine, host;
      uint16_t hr;
      uint8_t r = add8(&mine, uint8_t(a), uint8_t(b));
      HOST_BINOP("b", "addb", a, b, 0, hr, host);
      ASSERT_EQ(r, uint8_t(hr));
      ASSERT_TRUE(same(mine, host)) << "add8 " << a << "," << b;
      r = sub8(&mine, uint8_t(a), uint8_t(b));
      HOST_BINOP("b", "subb", a, b, 0, hr, host);
      ASSERT_EQ(r, uint8_t(hr));
      ASSERT_TRUE(same(mine, host)) << "sub8 " << a << "," << b;
    }
}

TEST(CpuVsHost, SixteenBitArithmeticSample) {
  // The fixed seed makes any failure reproduce on every run.
  std::mt19937 rng(1992);
  for (int i = 0; i < 200000; ++i) {
    uint16_t a = uint16_t(rng()), b = uint16_t(rng());
    if (i % 4 == 0) a = uint16_t(a & 0x800F), b = uint16_t(b | 0x7FF0);  // reach the carry boundaries often
    int cin = int(rng() & 1);
    FlagBlock mine, host;
    uint16_t hr;
    uint16_t r = add16(&mine, a, b, cin);
    HOST_BINOP("w", "adcw", a, b, cin, hr, host);
    ASSERT_EQ(r, hr);
    ASSERT_TRUE(same(mine, host)) << "adc " << a << "," << b << "," << cin;
    r = sub16(&mine, a, b, cin);
    HOST_BINOP("w", "sbbw", a, b, cin, hr, host);
    ASSERT_EQ(r, hr);
    ASSERT_TRUE(same(mine, host)) << "sbb " << a << "," << b << "," << cin;
    r = neg16(&mine, a);
    hr = a;
    uint16_t fw;
    uint8_t of;
    // neg has no second operand and no carry in, so it needs its own asm block.
    asm("negw %[r]\n\tseto %[o]\n\tlahf\n\tmovw %%ax, %[f]"
        : [r] "+q"(hr), [o] "=q"(of), [f] "=q"(fw)
        :
        : "cc", "rax");
    host = host_flags(uint8_t(fw >> 8), of);
    ASSERT_EQ(r, hr);
    ASSERT_TRUE(same(mine, host)) << "neg " << a;
  }
}

enum class Shift { kShl, kShr, kSar };

// The "c" constraint puts the count in CL, which the variable-count shift forms require.
uint16_t host_shift(Shift s, uint16_t a, uint8_t n, FlagBlock *f) {
  uint16_t fw = 0;
  uint8_t of = 0;
  switch (s) {
    case Shift::kShl:
      asm("shlw %%cl, %[r]\n\tseto %[o]\n\tlahf\n\tmovw %%ax, %[f]"
          : [r] "+q"(a), [o] "=q"(of), [f] "=q"(fw)
          : "c"(n)
          : "cc", "rax");
      break;
    case Shift::kShr:
      asm("shrw %%cl, %[r]\n\tseto %[o]\n\tlahf\n\tmovw %%ax, %[f]"
          : [r] "+q"(a), [o] "=q"(of), [f] "=q"(fw)
          : "c"(n)
          : "cc", "rax");
      break;
    case Shift::kSar:
      asm("sarw %%cl, %[r]\n\tseto %[o]\n\tlahf\n\tmovw %%ax, %[f]"
          : [r] "+q"(a), [o] "=q"(of), [f] "=q"(fw)
          : "c"(n)
          : "cc", "rax");
      break;
  }
  *f = host_flags(uint8_t(fw >> 8), of);
  return a;
}

TEST(CpuVsHost, ShiftsByOneToFifteen) {
  std::mt19937 rng(70086);
  for (int i = 0; i < 40000; ++i) {
    uint16_t a = uint16_t(rng());
    // Counts run from 1 to 15; 0 and the masked cases are covered by the table tests above. AF is
    // never compared.
    for (unsigned n = 1; n <= 15; ++n)
      for (Shift s : {Shift::kShl, Shift::kShr, Shift::kSar}) {
        FlagBlock mine = untouched(), host;
        uint16_t r = s == Shift::kShl ? shl16(&mine, a, n) : s == Shift::kShr ? shr16(&mine, a, n) : sar16(&mine, a, n);
        uint16_t hr = host_shift(s, a, uint8_t(n), &host);
        ASSERT_EQ(r, hr);
        ASSERT_EQ(mine.cf, host.cf) << int(s) << " " << a << " by " << n;
        ASSERT_EQ(mine.zf, host.zf);
        ASSERT_EQ(mine.sf, host.sf);
        ASSERT_EQ(mine.pf, host.pf);
        // OF is compared only for single-bit shifts, because the host defines OF only for a count
        // of 1.
        if (n == 1) {
      ASSERT_EQ(mine.of, host.of) << int(s) << " " << a;
    }
      }
  }
}

#endif

}  // namespace
