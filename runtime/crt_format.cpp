// sprintf: the library's subset of printf formatting. Each directive is
// rebuilt as a host directive and formatted by the host into a bounded
// piece, so no width or precision can make it write past its limits.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/crt_natives.h"
#include "runtime/dos.h"
#include "runtime/memory.h"

namespace {

constexpr size_t kFormatMax = 511;
constexpr size_t kStringArgMax = 511;
constexpr size_t kOutputMax = 2047;
constexpr size_t kPieceMax = 599;
constexpr int kFlagsMax = 7;
// Longest directive, counted from its "%", that may still take a width or
// a precision digit.
constexpr size_t kWidthSpan = 16;
constexpr size_t kPrecisionSpan = 24;
// Where sprintf's values start: past the return address and two far pointers.
constexpr uint16_t kFirstValue = 12;

// The guest stack place of the next value.
struct ValueCursor {
  uint16_t seg;
  uint16_t off;
};

uint16_t take16(ValueCursor *v) {
  uint16_t w = rd16(v->seg, v->off);
  v->off = static_cast<uint16_t>(v->off + 2);
  return w;
}

uint32_t take32(ValueCursor *v) {
  uint32_t lo = take16(v);
  return lo | (uint32_t(take16(v)) << 16);
}

// One directive rebuilt for the host: "%", flags, width, precision.
struct Directive {
  std::string directive;
  bool is_long;
  char conv;  // 0: the format ended inside the directive
};

bool is_digit(char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }

// Appends digits at fmt[*i] while the directive stays within `span`
// characters; a digit beyond it becomes the directive's conversion.
bool take_digits(const char *fmt, size_t *i, Directive *d, size_t span) {
  while (is_digit(fmt[*i])) {
    if (d->directive.size() >= span) {
      d->conv = fmt[(*i)++];
      return false;
    }
    d->directive += fmt[(*i)++];
  }
  return true;
}

// Parses the directive after a "%" at fmt[i]; returns the index after it.
size_t parse_directive(const char *fmt, size_t i, ValueCursor *values, Directive *d) {
  d->directive = "%";
  d->is_long = false;
  d->conv = 0;
  for (int n = 0; n < kFlagsMax && fmt[i] && std::strchr(" #+-0", fmt[i]); ++n) d->directive += fmt[i++];
  if (fmt[i] == '*') {
    d->directive += std::to_string(static_cast<int16_t>(take16(values)));
    ++i;
  } else if (!take_digits(fmt, &i, d, kWidthSpan)) {
    return i;
  }
  if (fmt[i] == '.') {
    ++i;
    if (fmt[i] == '*') {
      // A negative precision means none, as in C; the host must not see "-".
      int16_t p = static_cast<int16_t>(take16(values));
      if (p >= 0) d->directive += "." + std::to_string(p);
      ++i;
    } else {
      d->directive += '.';
      if (!take_digits(fmt, &i, d, kPrecisionSpan)) return i;
    }
  }
  for (; fmt[i] && std::strchr("hlFNL", fmt[i]); ++i) d->is_long |= fmt[i] == 'l';
  d->conv = fmt[i];
  return d->conv ? i + 1 : i;
}

// Formats one directive into piece; returns the characters it produced
// (the host's count, which may exceed what fitted), or a negative value.
int format_piece(const Directive &d, ValueCursor *values, char *piece, size_t size) {
  switch (d.conv) {
    case '%':
      piece[0] = '%';
      return 1;
    case 'c':
      return std::snprintf(piece, size, (d.directive + "c").c_str(), lo8(take16(values)));
    case 'd':
    case 'i': {
      long v = d.is_long ? long(int32_t(take32(values))) : long(int16_t(take16(values)));
      return std::snprintf(piece, size, (d.directive + "ld").c_str(), v);
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
      unsigned long v = d.is_long ? take32(values) : take16(values);
      return std::snprintf(piece, size, (d.directive + "l" + d.conv).c_str(), v);
    }
    case 's': {
      uint32_t p = take32(values);
      char text[kStringArgMax + 1];
      dos_read_cstr(crt_ptr_seg(p), crt_ptr_off(p), text, sizeof text);
      return std::snprintf(piece, size, (d.directive + "s").c_str(), text);
    }
    default:
      std::fprintf(stderr, "sprintf: unsupported conversion %%%c\n", d.conv);
      return 0;
  }
}

}  // namespace

int crt_sprintf(uint16_t dseg, uint16_t doff, uint16_t fseg, uint16_t foff, uint16_t aseg, uint16_t aoff) {
  char fmt[kFormatMax + 1];
  dos_read_cstr(fseg, foff, fmt, sizeof fmt);
  char out[kOutputMax];
  size_t len = 0;
  ValueCursor values{aseg, aoff};
  size_t i = 0;
  while (fmt[i] && len < kOutputMax) {
    if (fmt[i] != '%') {
      out[len++] = fmt[i++];
      continue;
    }
    Directive d;
    i = parse_directive(fmt, i + 1, &values, &d);
    if (!d.conv) break;
    char piece[kPieceMax + 1];
    int n = format_piece(d, &values, piece, sizeof piece);
    size_t take = n > 0 ? static_cast<size_t>(n) : 0;
    if (take > kPieceMax) take = kPieceMax;
    if (take > kOutputMax - len) take = kOutputMax - len;
    std::memcpy(out + len, piece, take);
    len += take;
  }
  for (size_t k = 0; k < len; ++k) wr8(dseg, static_cast<uint16_t>(doff + k), static_cast<uint8_t>(out[k]));
  wr8(dseg, static_cast<uint16_t>(doff + len), 0);
  return static_cast<int>(len);
}

int s_sprintf(CpuState *c) {
  uint32_t dst = farg_ptr(c, 0);
  uint32_t fmt = farg_ptr(c, 2);
  int len = crt_sprintf(crt_ptr_seg(dst), crt_ptr_off(dst), crt_ptr_seg(fmt), crt_ptr_off(fmt), c->ss,
                        static_cast<uint16_t>(c->sp + kFirstValue));
  c->ax = static_cast<uint16_t>(len);
  return crt_retf(c);
}
