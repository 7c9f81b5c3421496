// Initialised data of the music and voice system in the built-in image.
#include <initializer_list>

#include "game/image_tables.h"
#include "game/sound/sound_vars.h"

namespace {

// Builds the voice size table: each of the 18 clip sizes from `kVoiceClipBytes` becomes one 16-bit
// word, keeping its bit pattern. 18 words make 36 bytes, so the table runs from 0x0B3E to 0x0B62,
// which is exactly where the `voice_off` row begins.
std::vector<uint8_t> voice_size_table() {
  std::vector<uint8_t> bytes;
  for (int16_t size : sndv::kVoiceClipBytes)
    for (uint8_t b : image_u16(static_cast<uint16_t>(size))) bytes.push_back(b);
  return bytes;
}

// Same value as `sndv::kFmNoSlot`. In the rhythm slot-pair table it fills the second entry of
// voices 7 to 10, which are the pairs (16,N), (14,N), (17,N) and (13,N).
constexpr uint8_t N = 0xFF;  // a voice without a second operator slot

// Lays signed words out low byte first. The high byte comes from the unsigned bit pattern, so
// negative entries keep their two's-complement form; for example, -511 is FE01h and is stored as
// 01h, FEh.
std::vector<uint8_t> image_s16s(std::initializer_list<int16_t> words) {
  std::vector<uint8_t> bytes;
  for (int16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
  }
  return bytes;
}

// Octave and semitone of each of the pitch routine's 96 note indexes.
constexpr int kNoteIndexes = 96;
// Each semitone takes one row of `kSemitones` indexes.
constexpr int kSemitones = 12;

// Maps each of the 96 note indexes to its octave, n / 12. Index 0 gives 0, 12 gives 1 and 95 gives
// 7, for 96 bytes from 0x0D44 up to 0x0DA4.
std::vector<uint8_t> note_octaves() {
  std::vector<uint8_t> bytes;
  for (int n = 0; n < kNoteIndexes; ++n) bytes.push_back(static_cast<uint8_t>(n / kSemitones));
  return bytes;
}

// Maps each index to its place in the octave, n % 12. Index 95 gives 11; the 96 bytes end at
// 0x0E04, where `fm_drum_bit` begins.
std::vector<uint8_t> note_semitones() {
  std::vector<uint8_t> bytes;
  for (int n = 0; n < kNoteIndexes; ++n) bytes.push_back(static_cast<uint8_t>(n % kSemitones));
  return bytes;
}

// Songs 1 and 5 to 11 start over at their end; the others end by
// themselves.
const std::vector<uint8_t> kSongLoops = {0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// Each row gives a segment, an offset, a name and the bytes placed there. Where rows follow one
// another, each offset plus its byte count equals the next offset: the 20 loop flags end at 0xCC,
// the 192 F-number words end at 0x0D44, and the six 14-byte drum records end at 0x0E7A. The stack
// row's 512 bytes end at 0x10EA, which is `kMusicIsrStackTop`. The last row zeroes the 0x11-byte
// timer block, covering `mt_divisor` through `mt_busy`.
const ImageRow kRows[] = {
    {kImageDataSeg, 0x0048, "music_song", image_u8(5)},
    {kImageDataSeg, 0x00B4, "fm_pressure_volume", image_u16(1)},
    {kImageDataSeg, 0x00B7, "music_timer_installed", image_u8(0)},
    {kImageDataSeg, 0x00B8, "song_loops", kSongLoops},
    {kImageDataSeg, 0x00CC, "mt32_effect_notes", image_s16s({98, 99})},
    {kImageDataSeg, 0x00D0, "sc55_effect_program", {127, 10}},
    {kImageDataSeg, 0x00D2, "sc55_effect_note", {36, 72}},
    {kImageDataSeg, 0x00D4, "sc55_effect_velocity", {120, 80}},
    {kImageDataSeg, 0x00D6, "speaker_note_hz", image_s16s({262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494})},
    {kImageDataSeg, 0x00EE, "fm_msg_data_len", image_s16s({2, 2, 2, 2, 1, 1, 2})},
    {kImageDataSeg, 0x00FC, "speaker_msg_data_len", image_s16s({2, 2, 2, 2, 1, 1, 2})},
    {kImageDataSeg, 0x0B3E, "voice_sizes", voice_size_table()},
    {kImageDataSeg, 0x0B62, "voice_off", image_u8(1)},
    {kImageDataSeg, 0x0BC4, "fm_fnum_table",
     image_s16s({
         690, 692, 695, 697, 700, 702, 705, 707, 710, 713, 715, 718, 720, 723, 726, 728,
         731, 733, 736, 739, 741, 744, 747, 749, 752, 755, 758, 760, 763, 766, 769, 771,
         774, 777, 780, 783, 785, 788, 791, 794, 797, 800, 803, 806, 809, 811, 814, 817,
         820, 823, 826, 829, 832, 835, 838, 841, 844, 847, 850, 854, 857, 860, 863, 866,
         869, 872, 875, 879, 882, 885, 888, 891, 895, 898, 901, 904, 908, 911, 914, 917,
         921, 924, 927, 931, 934, 937, 941, 944, 948, 951, 955, 958, 961, 965, 968, 972,
         975, 979, 983, 986, 990, 993, 997, 1000, 1004, 1008, 1011, 1015, 1019, 1022, -511, -509,
         -507, -505, -504, -502, -500, -498, -496, -494, -492, -490, -488, -486, -484, -482, -480, -479,
         -477, -475, -473, -471, -469, -467, -465, -463, -460, -458, -456, -454, -452, -450, -448, -446,
         -444, -442, -440, -438, -436, -433, -431, -429, -427, -425, -423, -420, -418, -416, -414, -412,
         -409, -407, -405, -403, -401, -398, -396, -394, -391, -389, -387, -385, -382, -380, -378, -375,
         -373, -371, -368, -366, -363, -361, -359, -356, -354, -351, -349, -347, -344, -342, -339, -337,
     })},
    {kImageDataSeg, 0x0D44, "fm_note_octave", note_octaves()},
    {kImageDataSeg, 0x0DA4, "fm_note_semitone", note_semitones()},
    {kImageDataSeg, 0x0E04, "fm_drum_bit", {0x10, 0x08, 0x04, 0x02, 0x01}},
    // Operator records in field order: key scale level, multiplier, feedback,
    // attack, sustain level, sustaining, decay, release, total level,
    // tremolo, vibrato, key scale rate, frequency modulation, waveform.
    {kImageDataSeg, 0x0E0A, "fm_default_modulator", {1, 1, 3, 15, 5, 0, 1, 3, 15, 0, 0, 0, 1, 0}},
    {kImageDataSeg, 0x0E18, "fm_default_carrier", {0, 1, 1, 15, 7, 0, 2, 4, 0, 0, 0, 1, 0, 0}},
    // Slots 12, 15, 16, 14, 17 and 13 in rhythm mode.
    {kImageDataSeg, 0x0E26, "fm_drum_timbres",
     {0, 0, 0, 10, 4, 0, 8, 12, 11, 0, 0, 0, 1, 0,
      0, 0, 0, 13, 4, 0, 6, 15, 0, 0, 0, 0, 1, 0,
      0, 12, 0, 15, 11, 0, 8, 5, 0, 0, 0, 0, 0, 0,
      0, 4, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0, 0,
      0, 1, 0, 15, 11, 0, 5, 5, 0, 0, 0, 0, 0, 0,
      0, 1, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0, 0}},
    {kImageDataSeg, 0x0E7A, "fm_voice_slots", {0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 13, 16, 14, 17}},
    {kImageDataSeg, 0x0E8C, "fm_voice_slots_rhythm",
     {0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 16, N, 14, N, 17, N, 13, N}},
    {kImageDataSeg, 0x0EA2, "fm_slot_offset",
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15}},
    {kImageDataSeg, 0x0EB4, "fm_slot_is_carrier", {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1}},
    {kImageDataSeg, 0x0EC6, "fm_slot_voice", {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8}},
    {kImageDataSeg, 0x0ED8, "fm_slot_voice_rhythm", {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 10, 8, 6, 7, 9}},
    {kImageDataSeg, 0x10EE, "voice_status", image_u16(0)},
    {kImageDataSeg, 0x10F0, "sb_port", image_u16(0x220)},
    {kImageDataSeg, 0x10F2, "sb_irq", image_u16(0)},
    {kImageDataSeg, 0x0EEA, "music_isr_stack", std::vector<uint8_t>(512, 'S')},
    {0x1337, 0x0010, "music_timer_block", std::vector<uint8_t>(0x11, 0)},
};

}  // namespace

// The row count is taken from the array's size, so a row can be added without touching the count.
const ImageTable kSoundImageRows = {"sound", kRows, sizeof kRows / sizeof kRows[0]};
