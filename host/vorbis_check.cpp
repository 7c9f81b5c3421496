/*
 * Checks that an Ogg Vorbis stream's three header packets are well formed enough for the decoder
 * to take them. It rebuilds the packets from the first Ogg pages, then checks the identification,
 * comment and setup packets in that order. The setup check walks codebooks, time placeholders,
 * floors, residues, mappings and modes in stream order, and each later section checks its indices
 * against counts gathered earlier, so the order of calls matters. vorbis_headers_ok seeks back to
 * where it started and returns 1 only when every check passes.
 */
#include "host/vorbis_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Packet = std::vector<uint8_t>;

constexpr int kHeaderPackets = 3;
constexpr size_t kMaxHeaderBytes = 1u << 20;
constexpr int kPageHeaderBytes = 27;
constexpr int kPageSegmentsAt = 26;
constexpr int kPageFlagsAt = 5;
constexpr uint8_t kPageFirst = 0x02;
constexpr uint8_t kLacingMore = 255;

constexpr size_t kIdentBytes = 30;
constexpr uint8_t kIdentType = 1, kCommentType = 3, kSetupType = 5;
constexpr size_t kPreambleBytes = 7;
constexpr int kMaxChannels = 16;
constexpr int kMinBlockLog = 6, kMaxBlockLog = 13;

constexpr uint32_t kBookSync = 0x564342;
constexpr int kMaxBookBits = 24;
constexpr int kMaxCodewordBits = 32;
// The decoder refuses codewords of the full 32 bits.
constexpr uint32_t kMaxCodewordLength = 31;
constexpr int kMaxLookupType = 2;
constexpr int kMaxResidueType = 2;
constexpr int kFloorType1 = 1;
constexpr int kMaxFloorClasses = 16;

// The packet's bits, least significant first; reading past the end marks
// the packet bad and gives zeros.
struct BitReader {
  const Packet &p;
  size_t pos;
  bool bad;

  uint32_t get(int bits) {
    if (bits == 0) return 0;
    // A read past the end sets bad and returns 0 without moving pos: 5 bits at pos 30 of a 4-byte
    // packet (32 bits) fail.
    if (pos + static_cast<size_t>(bits) > p.size() * 8) {
      bad = true;
      return 0;
    }
    uint32_t v = 0;
    // Bit i of the result comes from bit (pos & 7) of byte pos >> 3, so each byte is consumed from
    // its low end.
    for (int i = 0; i < bits; ++i, ++pos) v |= uint32_t((p[pos >> 3] >> (pos & 7)) & 1) << i;
    return v;
  }
  bool skip(uint64_t bits) {
    // Comparing with the bits left, rather than adding to pos, keeps a huge count from wrapping;
    // the negation returns false while setting bad.
    if (bits > p.size() * 8 - pos) return !(bad = true);
    pos += bits;
    return true;
  }
};

// Bits needed to hold v: ilog(0) = 0, ilog(1) = 1, ilog(8) = 4.
int ilog(uint32_t v) {
  int n = 0;
  for (; v; v >>= 1) ++n;
  return n;
}

uint32_t le32(const uint8_t *b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24); }

bool has_preamble(const Packet &p, uint8_t type) {
  return p.size() >= kPreambleBytes && p[0] == type && std::memcmp(&p[1], "vorbis", 6) == 0;
}

// Ogg pages up to the end of the third packet; the identification packet
// must fill the first page alone, as the decoder expects.
bool read_header_packets(FILE *f, Packet out[kHeaderPackets]) {
  int done = 0;
  size_t total = 0;
  for (bool first = true; done < kHeaderPackets; first = false) {
    uint8_t head[kPageHeaderBytes];
    uint8_t lacing[255];
    // A short read, or a page without the capture pattern and stream version 0, refuses the
    // stream.
    if (std::fread(head, 1, kPageHeaderBytes, f) != kPageHeaderBytes) return false;
    if (std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) return false;
    int segments = head[kPageSegmentsAt];
    if (std::fread(lacing, 1, segments, f) != static_cast<size_t>(segments)) return false;
    // The first page must carry the beginning-of-stream flag and exactly one 30-byte segment.
    if (first && (!(head[kPageFlagsAt] & kPageFirst) || segments != 1 || lacing[0] != kIdentBytes)) return false;
    for (int s = 0; s < segments && done < kHeaderPackets; ++s) {
      total += lacing[s];
      // The cap counts the bytes of all three packets together, across pages.
      if (total > kMaxHeaderBytes) return false;
      Packet &p = out[done];
      size_t at = p.size();
      p.resize(at + lacing[s]);
      if (std::fread(p.data() + at, 1, lacing[s], f) != lacing[s]) return false;
      // A lacing value of 255 means the packet goes on in the next segment, possibly on the next
      // page; any smaller value ends it. Segments left after the third packet stay unread.
      if (lacing[s] != kLacingMore) ++done;
    }
  }
  return true;
}

bool ident_ok(const Packet &p) {
  if (p.size() != kIdentBytes || !has_preamble(p, kIdentType)) return false;
  // Byte 28 holds both block size exponents: 0xB8 gives 8 and 11, accepted since 6 <= 8 <= 11 <=
  // 13.
  int log0 = p[28] & 15, log1 = p[28] >> 4;
  // Version 0, 1 to 16 channels, a nonzero sample rate and the framing bit set.
  return le32(&p[7]) == 0 && p[11] >= 1 && p[11] <= kMaxChannels && le32(&p[12]) != 0 && log0 >= kMinBlockLog &&
         log1 <= kMaxBlockLog && log0 <= log1 && (p[29] & 1);
}

bool comment_ok(const Packet &p) {
  if (!has_preamble(p, kCommentType)) return false;
  size_t at = kPreambleBytes;
  auto take_text = [&]() {
    // Comparing each length with the bytes left, rather than adding it to at, keeps a 32-bit
    // length from wrapping.
    if (p.size() - at < 4) return false;
    uint32_t len = le32(&p[at]);
    at += 4;
    if (len > p.size() - at) return false;
    at += len;
    return true;
  };
  // The vendor string comes first, then the count of user comments.
  if (!take_text() || p.size() - at < 4) return false;
  uint32_t count = le32(&p[at]);
  at += 4;
  for (uint32_t i = 0; i < count; ++i)
    if (!take_text()) return false;
  // The framing bit must follow the last comment.
  return at < p.size() && (p[at] & 1);
}

// The decoder's own count of values per dimension for lookup type 1: its
// float rounding decides how many bits it reads, so the check must agree.
// Where its float-to-int casts would overflow the book is refused.
int lookup1_values(int entries, int dim) {
  const float int_limit = 2147483648.0f;
  // The same float steps as the decoder: 100 entries in 2 dimensions give 10.
  float root = std::floor(std::exp(static_cast<float>(std::log(static_cast<float>(entries))) / dim));
  if (!(root < int_limit)) return -1;
  int r = static_cast<int>(root);
  float above = std::pow(static_cast<float>(r) + 1, dim);
  if (!(above < int_limit)) return -1;
  // Raises a root that the float rounding left one too low.
  if (static_cast<int>(std::floor(above)) <= entries) ++r;
  if (std::pow(static_cast<float>(r) + 1, dim) <= entries) return -1;
  float at = std::floor(std::pow(static_cast<float>(r), dim));
  if (!(at < int_limit) || static_cast<int>(at) > entries) return -1;
  return r;
}

struct Book {
  uint32_t dims;
  uint32_t entries;
  uint32_t lookup;
};

// Codeword lengths must form a prefix code that is not over-full.
bool book_lengths_ok(BitReader &b, uint32_t entries) {
  // Each codeword of length len takes 2^(32 - len) of 2^32; a sum above 2^32 could not be a prefix
  // code.
  const uint64_t full = uint64_t(1) << kMaxCodewordBits;
  uint64_t used = 0;
  if (b.get(1)) {
    // Ordered lengths rise by one per run, each run count read in ilog(remaining) bits: 4 bits
    // when 8 entries remain.
    uint32_t len = b.get(5) + 1;
    for (uint32_t at = 0; at < entries; ++len) {
      uint32_t n = b.get(ilog(entries - at));
      if (b.bad || len > kMaxCodewordLength || n > entries - at) return false;
      used += uint64_t(n) << (kMaxCodewordBits - len);
      at += n;
    }
    return used <= full;
  }
  // In a sparse book a flag per entry marks it used; unused entries take no code space.
  bool sparse = b.get(1);
  for (uint32_t e = 0; e < entries; ++e) {
    if (sparse && !b.get(1)) continue;
    uint32_t len = b.get(5) + 1;
    used += uint64_t(1) << (kMaxCodewordBits - len);
    if (b.bad || len > kMaxCodewordLength || used > full) return false;
  }
  return true;
}

bool book_ok(BitReader &b, Book *book) {
  if (b.get(24) != kBookSync) return false;
  book->dims = b.get(16);
  book->entries = b.get(24);
  // Zero sizes, or dims and entries whose bit widths add up to more than 24, are refused.
  if (book->dims == 0 || book->entries == 0 || ilog(book->dims) + ilog(book->entries) > kMaxBookBits) return false;
  if (!book_lengths_ok(b, book->entries)) return false;
  book->lookup = b.get(4);
  if (book->lookup > kMaxLookupType) return false;
  if (book->lookup == 0) return !b.bad;
  // The minimum and delta values are skipped unchecked.
  b.get(32);
  b.get(32);
  uint32_t value_bits = b.get(4) + 1;
  b.get(1);
  int64_t values = book->lookup == 1 ? lookup1_values(static_cast<int>(book->entries), static_cast<int>(book->dims))
                                     : int64_t(book->entries) * book->dims;
  // Lookup type 2 stores entries times dims values; lookup type 1 stores the count from
  // lookup1_values, e.g. 10 for 100 entries in 2 dimensions.
  return values > 0 && b.skip(uint64_t(values) * value_bits);
}

bool floor_ok(BitReader &b, const std::vector<Book> &books) {
  if (b.get(16) != kFloorType1) return false;
  // At most 31 partitions and, from 4-bit class numbers, at most 16 classes, which the arrays
  // hold.
  int partitions = b.get(5);
  int part_class[31];
  int classes = 0;
  for (int p = 0; p < partitions; ++p) {
    part_class[p] = b.get(4);
    classes = std::max(classes, part_class[p] + 1);
  }
  int class_dims[kMaxFloorClasses];
  for (int c = 0; c < classes; ++c) {
    class_dims[c] = b.get(3) + 1;
    int sub = b.get(2);
    // The subclass book is stored plus one, so 0 means none and 1 names book 0.
    if (sub && b.get(8) >= books.size()) return false;
    for (int k = 0; k < (1 << sub); ++k)
      if (int(b.get(8)) - 1 >= int(books.size())) return false;
  }
  b.get(2);
  int range_bits = b.get(4);
  // The X list starts with 0 and the full range; after sorting, any repeated X refuses the floor.
  std::vector<uint32_t> xs{0, uint32_t(1) << range_bits};
  for (int p = 0; p < partitions; ++p)
    for (int d = 0; d < class_dims[part_class[p]]; ++d) xs.push_back(b.get(range_bits));
  std::sort(xs.begin(), xs.end());
  return !b.bad && std::adjacent_find(xs.begin(), xs.end()) == xs.end();
}

bool residue_ok(BitReader &b, const std::vector<Book> &books) {
  if (b.get(16) > kMaxResidueType) return false;
  uint32_t begin = b.get(24), end = b.get(24);
  b.get(24);
  uint32_t classes = b.get(6) + 1;
  uint32_t class_book = b.get(8);
  if (end < begin || class_book >= books.size()) return false;
  // Every combination of classes that one class codeword stands for must exist.
  uint64_t combos = 1;
  for (uint32_t d = 0; d < books[class_book].dims; ++d)
    if ((combos *= classes) > books[class_book].entries) return false;
  std::vector<uint32_t> cascade(classes);
  for (auto &c : cascade) {
    c = b.get(3);
    // Each cascade has 3 low bits and, when flagged, 5 more above them.
    if (b.get(1)) c |= b.get(5) << 3;
  }
  for (uint32_t c : cascade)
    for (int j = 0; j < 8; ++j) {
      if (!(c & (1u << j))) continue;
      uint32_t book = b.get(8);
      // Each book used by a residue stage must have a lookup table.
      if (book >= books.size() || books[book].lookup == 0) return false;
    }
  return !b.bad;
}

bool mapping_ok(BitReader &b, int channels, size_t floors, size_t residues) {
  if (b.get(16) != 0) return false;
  uint32_t submaps = b.get(1) ? b.get(4) + 1 : 1;
  if (b.get(1)) {
    uint32_t steps = b.get(8) + 1;
    // Mono reads 0-bit channel numbers, so magnitude and angle are both 0 and coupling is refused.
    int bits = ilog(channels - 1);
    for (uint32_t s = 0; s < steps; ++s) {
      int magnitude = b.get(bits), angle = b.get(bits);
      if (magnitude == angle || magnitude >= channels || angle >= channels) return false;
    }
  }
  // The reserved field must be 0.
  if (b.get(2) != 0) return false;
  if (submaps > 1)
    for (int ch = 0; ch < channels; ++ch)
      if (b.get(4) >= submaps) return false;
  for (uint32_t s = 0; s < submaps; ++s) {
    // The time configuration byte is ignored.
    b.get(8);
    if (b.get(8) >= floors || b.get(8) >= residues) return false;
  }
  return !b.bad;
}

bool mode_ok(BitReader &b, size_t mappings) {
  // The block flag is ignored; window and transform types must be 0.
  b.get(1);
  return b.get(16) == 0 && b.get(16) == 0 && b.get(8) < mappings && !b.bad;
}

// Reads a count (6 bits plus one) and checks that many items.
template <typename Fn>
bool each_ok(BitReader &b, int count_bits, Fn item_ok) {
  uint32_t n = b.get(count_bits) + 1;
  for (uint32_t i = 0; i < n; ++i)
    if (!item_ok() || b.bad) return false;
  return true;
}

bool setup_ok(const Packet &p, int channels) {
  if (!has_preamble(p, kSetupType)) return false;
  BitReader b{p, kPreambleBytes * 8, false};
  std::vector<Book> books(b.get(8) + 1);
  for (auto &book : books)
    if (!book_ok(b, &book)) return false;
  // Time domain transforms are placeholders, each a 16-bit zero.
  if (!each_ok(b, 6, [&] { return b.get(16) == 0; })) return false;
  size_t floors = 0, residues = 0, mappings = 0;
  // Floors and residues are checked before mappings, so the counts are complete when mapping_ok
  // compares indices with them.
  if (!each_ok(b, 6, [&] { return ++floors, floor_ok(b, books); })) return false;
  if (!each_ok(b, 6, [&] { return ++residues, residue_ok(b, books); })) return false;
  if (!each_ok(b, 6, [&] { return ++mappings, mapping_ok(b, channels, floors, residues); })) return false;
  if (!each_ok(b, 6, [&] { return mode_ok(b, mappings); })) return false;
  // The setup packet ends with a framing bit of 1.
  return b.get(1) == 1 && !b.bad;
}

}  // namespace

int vorbis_headers_ok(FILE *f) {
  long start = std::ftell(f);
  if (start < 0) return 0;
  Packet packets[kHeaderPackets];
  bool ok = read_header_packets(f, packets) && ident_ok(packets[0]) && comment_ok(packets[1]) &&
            setup_ok(packets[2], packets[0][11]);
  // Returning to the start lets the caller read the stream from its beginning, whatever the checks
  // found.
  if (std::fseek(f, start, SEEK_SET) != 0) return 0;
  return ok ? 1 : 0;
}
