/*
 * Serves the guest's INT 21h and INT 10h requests on the host. rt_interrupt picks the service by
 * interrupt number, and dos_int21 switches on AH to small handlers that report through the carry
 * flag and AX. Guest file names are split into components and each is matched without regard to
 * case against the host entries under the game folder held in g_dir. The files are opened as
 * HostFile streams in g_handles, where the slot index is the DOS handle. dos_init sets the folder
 * and closes every handle left open.
 */
#include "runtime/dos.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/host_file.h"
#include "runtime/memory.h"
#include "runtime/vga.h"

void (*dos_exit_hook)(int status);

namespace {

// The longest host path allowed while a name is being resolved, one byte short of kDosPathMax so
// the terminator still fits.
constexpr size_t kDirMax = kDosPathMax - 1;
constexpr uint32_t kSegmentBytes = 0x10000;
constexpr uint16_t kModeMask = 0x7F;
constexpr uint8_t kMode13 = 0x13;
// Function 0Fh returns this in AX: the mode, 13h, in AL and the 28h (40) columns in AH.
constexpr uint16_t kMode13Cols40 = 0x2813;

// Trailing separators are stripped by dos_init; the initial "." lets names resolve against the
// working folder before dos_init runs.
char g_dir[kDosPathMax] = ".";
// Indexed by DOS handle. Slots below kDosFirstHandle are never handed out, and a slot counts as
// open while its f is non-null.
HostFile g_handles[kDosHandles];

bool valid_handle(uint16_t h) { return h >= kDosFirstHandle && h < kDosHandles && g_handles[h].f; }

char ascii_lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// True only when both names have the same length and match letter by letter after ASCII
// lower-casing. For example, "Game.DAT" matches "game.dat", but "game" does not match "game.dat".
bool same_name_ci(const char *a, const std::string &b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return !a[i] && i == b.size();
}

bool is_drive_prefix(const char *p) {
  char l = ascii_lower(p[0]);
  return l >= 'a' && l <= 'z' && p[1] == ':';
}

// The first entry of `dir`, in the host's order, whose name matches.
bool find_entry(const std::string &dir, const std::string &name, std::string *found) {
  // A folder that cannot be opened reads as having no match, so the caller treats the component as
  // missing.
  DIR *d = opendir(dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (const dirent *e = readdir(d)) {
    if (same_name_ci(e->d_name, name)) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

// Non-empty components of a DOS name after its drive, "\" taken as "/".
std::vector<std::string> split_dos_name(const char *dos_path) {
  // The guest name is first copied into kDosNameMax bytes, so anything past 259 characters is
  // dropped before splitting.
  char name[kDosNameMax];
  std::snprintf(name, sizeof name, "%s", dos_path);
  // "C:\GAME\X.DAT" yields {"GAME", "X.DAT"}. Repeated separators give no empty parts, so "a\\b"
  // yields {"a", "b"}.
  const char *p = is_drive_prefix(name) ? name + 2 : name;
  std::vector<std::string> parts;
  std::string cur;
  for (; *p; ++p) {
    if (*p == '/' || *p == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(*p);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Creating always opens for update and empties the file. Otherwise any nonzero access in bits 0–1
// (access 1 or 2) gives "r+b", so a write-only open can also read, and 0 gives "rb".
const char *host_mode(uint8_t access, int create) {
  if (create) return "w+b";
  return (access & 3) ? "r+b" : "rb";
}

// The lowest closed slot from kDosFirstHandle up, or -1 when handles 5 through 19 are all open.
int lowest_free_handle() {
  for (int h = kDosFirstHandle; h < kDosHandles; ++h)
    if (!g_handles[h].f) return h;
  return -1;
}

void fail(CpuState *c, int code) {
  c->cf = 1;
  c->ax = static_cast<uint16_t>(code);
}

void succeed(CpuState *c, uint16_t ax) {
  c->cf = 0;
  c->ax = ax;
}

// Prints bytes from DS:DX up to, but not including, the first '$'. The offset wraps within the
// segment, and at most 65536 bytes are printed when no '$' appears.
void int21_write_string(CpuState *c) {
  for (uint32_t k = 0; k < kSegmentBytes; ++k) {
    uint8_t b = rd8(c->ds, static_cast<uint16_t>(c->dx + k));
    if (b == '$') break;
    std::putchar(b);
  }
}

// Each vector takes four bytes at 0000h: the offset, then the segment. Vector 21h, for example,
// lives at 0084h.
uint16_t ivt_off(uint8_t vector) { return static_cast<uint16_t>(vector * 4); }

// Function 25h: AL names the vector and DS:DX is the new handler.
void int21_set_vector(CpuState *c) {
  uint16_t at = ivt_off(lo8(c->ax));
  wr16(0, at, c->dx);
  wr16(0, static_cast<uint16_t>(at + 2), c->ds);
}

// Function 35h returns the handler of vector AL in ES:BX.
void int21_get_vector(CpuState *c) {
  uint16_t at = ivt_off(lo8(c->ax));
  c->bx = rd16(0, at);
  c->es = rd16(0, static_cast<uint16_t>(at + 2));
}

// Always reports the same date: the year in CX, the month in DH, the day in DL and the weekday in
// AL.
void int21_date(CpuState *c) {
  constexpr uint16_t kYear = 1992;
  constexpr uint8_t kMonth = 10, kDay = 23, kFriday = 5;
  c->cx = kYear;
  c->dx = static_cast<uint16_t>((kMonth << 8) | kDay);
  set_lo8(&c->ax, kFriday);
}

// Reports midnight: CH, CL, DH and DL (hours, minutes, seconds, hundredths) are all zero.
void int21_time(CpuState *c) {
  c->cx = 0;
  c->dx = 0;
}

// AL holds the major version 5 and AH the minor version 0.
void int21_version(CpuState *c) {
  constexpr uint16_t kDos5 = 0x0005;
  c->ax = kDos5;
  c->bx = 0;
  c->cx = 0;
}

// The name comes from DS:DX and the access mode from AL. dos_open returns a negated DOS code, so r
// = -2 sets AX to 2.
void int21_open(CpuState *c, int create) {
  char name[kDosNameMax];
  dos_read_cstr(c->ds, c->dx, name, sizeof name);
  int r = dos_open(name, lo8(c->ax), create);
  if (r < 0)
    fail(c, -r);
  else
    succeed(c, static_cast<uint16_t>(r));
}

// On success AX is left as it was.
void int21_close(CpuState *c) {
  if (dos_close(c->bx) < 0)
    fail(c, kDosErrHandle);
  else
    c->cf = 0;
}

// CX bytes go to DS:DX. AX gets the count, which is less than CX at the end of the file.
void int21_read(CpuState *c) {
  if (!valid_handle(c->bx)) return fail(c, kDosErrHandle);
  succeed(c, static_cast<uint16_t>(host_file_read_guest(&g_handles[c->bx], c->ds, c->dx, c->cx)));
}

void int21_write(CpuState *c) {
  if (!valid_handle(c->bx)) return fail(c, kDosErrHandle);
  succeed(c, static_cast<uint16_t>(host_file_write_guest(&g_handles[c->bx], c->ds, c->dx, c->cx)));
}

void int21_seek(CpuState *c) {
  if (!valid_handle(c->bx)) return fail(c, kDosErrHandle);
  HostFile *h = &g_handles[c->bx];
  // CX:DX is a signed 32-bit offset: CX = FFFFh and DX = FFFEh give -2.
  long offset = static_cast<int32_t>((uint32_t(c->cx) << 16) | c->dx);
  uint8_t origin = lo8(c->ax);
  // Any origin other than 0 or 1 counts as from the end.
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  if (host_file_seek(h, offset, whence) < 0) return fail(c, kDosErrSeek);
  long pos = std::ftell(h->f);
  if (pos < 0) return fail(c, kDosErrSeek);
  // The new position is returned in DX:AX.
  succeed(c, static_cast<uint16_t>(pos));
  c->dx = static_cast<uint16_t>(static_cast<uint32_t>(pos) >> 16);
}

// AL is the status. The hook is not meant to return; if it does, std::exit ends the process.
void int21_exit(CpuState *c) {
  int status = lo8(c->ax);
  if (dos_exit_hook) dos_exit_hook(status);
  std::exit(status);
}

void int21_unhandled(CpuState *c) {
  std::fprintf(stderr, "int21: unhandled AH=%02Xh\n", hi8(c->ax));
  fail(c, kDosErrFunction);
}

}  // namespace

// Strips trailing separators while keeping a lone "/", so "games//" becomes "games". Closing every
// slot resets closed ones as well, since host_file_close only calls fclose when f is set.
int dos_init(const char *folder) {
  std::snprintf(g_dir, sizeof g_dir, "%s", folder ? folder : ".");
  size_t n = std::strlen(g_dir);
  while (n > 1 && (g_dir[n - 1] == '/' || g_dir[n - 1] == '\\')) g_dir[--n] = '\0';
  for (HostFile &h : g_handles) host_file_close(&h);
  return 0;
}

const char *dos_game_dir() { return g_dir; }

void dos_read_cstr(uint16_t seg, uint16_t off, char *buf, size_t size) {
  if (size == 0) return;
  size_t n = 0;
  while (n + 1 < size) {
    uint8_t b = rd8(seg, static_cast<uint16_t>(off + n));
    if (!b) break;
    buf[n++] = static_cast<char>(b);
  }
  buf[n] = '\0';
}

// "." is skipped and ".." refused, so no name leaves the game folder; a
// result too long for the buffer is refused rather than cut, since a cut
// path names some other file.
int dos_resolve(const char *dos_path, char *out, size_t out_size, int must_exist) {
  // With g_dir ".", "DATA\Save1.dat" becomes "./data/SAVE1.DAT" when the host holds
  // data/SAVE1.DAT. With must_exist 0 and no such file, it becomes "./data/Save1.dat". A missing
  // folder fails even with must_exist 0, because only the last component may be absent.
  std::vector<std::string> parts = split_dos_name(dos_path);
  std::string result = g_dir;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string &part = parts[i];
    if (part == ".") continue;
    if (part == "..") return -1;
    std::string entry;
    if (find_entry(result, part, &entry))
      result += "/" + entry;
    else if (i + 1 == parts.size() && !must_exist)
      result += "/" + part;
    else
      return -1;
    if (result.size() > kDirMax) return -1;
  }
  if (result.size() >= out_size) return -1;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 0;
}

// The free handle is found before the host open, so that creating over an
// existing file with every handle in use does not empty it.
int dos_open(const char *dos_path, uint8_t access, int create) {
  // Creating resolves with must_exist 0, so a new last component is allowed. Either way, a name
  // that does not resolve is reported as not found.
  char path[kDosPathMax];
  if (dos_resolve(dos_path, path, sizeof path, !create) < 0) return -kDosErrNotFound;
  int h = lowest_free_handle();
  if (h < 0) return -kDosErrTooMany;
  // replace is false, so files are written in place. A failed host open gives error 3 when
  // creating and error 2 otherwise.
  if (host_file_open(&g_handles[h], path, host_mode(access, create), false) < 0)
    return create ? -kDosErrPath : -kDosErrNotFound;
  return h;
}

// Null for reserved or closed handles.
FILE *dos_handle_file(uint16_t handle) { return valid_handle(handle) ? g_handles[handle].f : nullptr; }

int dos_close(uint16_t handle) {
  if (!valid_handle(handle)) return -kDosErrHandle;
  host_file_close(&g_handles[handle]);
  return 0;
}

// Functions that cannot fail report success with a clear carry too; the
// file functions and the unserved ones set it themselves.
void dos_int21(CpuState *c) {
  c->cf = 0;
  switch (hi8(c->ax)) {
    // Function 02h prints DL.
    case 0x02: std::putchar(lo8(c->dx)); break;
    case 0x09: int21_write_string(c); break;
    case 0x25: int21_set_vector(c); break;
    case 0x2A: int21_date(c); break;
    case 0x2C: int21_time(c); break;
    case 0x30: int21_version(c); break;
    case 0x35: int21_get_vector(c); break;
    case 0x3C: int21_open(c, 1); break;
    case 0x3D: int21_open(c, 0); break;
    case 0x3E: int21_close(c); break;
    case 0x3F: int21_read(c); break;
    case 0x40: int21_write(c); break;
    case 0x42: int21_seek(c); break;
    case 0x4C: int21_exit(c); break;
    default: int21_unhandled(c); break;
  }
}

// Function 0Fh always reports mode 13h with 40 columns and page 0 in BH, whatever was set before.
// Function 00h acts only for mode 13h after masking with 7Fh, so 93h also selects it. Every other
// request leaves the registers unchanged.
void bios_int10(CpuState *c) {
  constexpr uint8_t kGetMode = 0x0F, kSetMode = 0x00;
  uint8_t fn = hi8(c->ax);
  if (fn == kGetMode) {
    c->ax = kMode13Cols40;
    set_hi8(&c->bx, 0);
  } else if (fn == kSetMode && (lo8(c->ax) & kModeMask) == kMode13) {
    vga_set_mode13(&g_vga);
  }
}

// Only INT 10h and INT 21h are served; any other vector is logged and the registers are left
// unchanged.
void rt_interrupt(CpuState *c, uint8_t n) {
  if (n == 0x10)
    bios_int10(c);
  else if (n == 0x21)
    dos_int21(c);
  else
    std::fprintf(stderr, "int %02Xh ignored\n", n);
}
