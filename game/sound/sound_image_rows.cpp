// Initialised data of the music and voice system in the built-in image.
#include "game/sound/sound_vars.h"
#include "runtime/image.h"

namespace {

std::vector<uint8_t> voice_size_table() {
  std::vector<uint8_t> bytes;
  for (int16_t size : sndv::kVoiceClipBytes)
    for (uint8_t b : image_u16(static_cast<uint16_t>(size))) bytes.push_back(b);
  return bytes;
}

const ImageRow kRows[] = {
    {kImageDataSeg, 0x0B3E, "voice_sizes", voice_size_table()},
    {kImageDataSeg, 0x0B62, "voice_off", image_u8(1)},
    {kImageDataSeg, 0x10EE, "voice_status", image_u16(0)},
    {kImageDataSeg, 0x10F0, "sb_port", image_u16(0x220)},
    {kImageDataSeg, 0x10F2, "sb_irq", image_u16(0)},
    {kImageDataSeg, 0x0EEA, "music_isr_stack", std::vector<uint8_t>(512, 'S')},
    {0x1337, 0x0010, "music_timer_block", std::vector<uint8_t>(0x11, 0)},
};

}  // namespace

const ImageTable kSoundImageRows = {"sound", kRows, sizeof kRows / sizeof kRows[0]};
