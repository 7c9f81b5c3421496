// Guest variables of the music and voice system.
#pragma once
#include "game/guest.h"

namespace sndv {

constexpr int kSongCount = 20;
constexpr GuestLoc song_data{kFarSeg, 0x0EB4};
constexpr GuestLoc song_wanted{kFarSeg, 0x300C};

inline GuestFar song_block(int n) { return GuestFar{song_data.at(static_cast<uint32_t>(n) * 4)}; }

}  // namespace sndv

namespace sndv {

// 0 none, 1 PC speaker, 2 AdLib, 3 MT-32, 4 SC-55.
constexpr GuestU8 music_device{{kFarSeg, 0x452A}};
constexpr uint8_t kDeviceNone = 0, kDeviceSpeaker = 1, kDeviceAdlib = 2, kDeviceMt32 = 3, kDeviceSc55 = 4;
// 1 while digitised voices are off.
constexpr GuestU8 voice_off{{kDataSeg, 0x0B62}};
// The song number callers store before starting a song.
constexpr GuestU8 music_song{{kDataSeg, 0x0048}};
// The game's own words holding its data segment and far data segment; the
// music code reaches its variables through them.
constexpr GuestU16 data_seg_slot{{kDataSeg, 0x1722}};
constexpr GuestU16 far_seg_slot{{kDataSeg, 0x175E}};

}  // namespace sndv

namespace sndv {

// 1 while a sound effect's short speaker beep sounds; the game's timer
// handler ends it at the next frame boundary.
constexpr GuestU8 beep_pending{{kDataSeg, 0x00B6}};

}  // namespace sndv

namespace sndv {

// Digitised voice: 18 clips stored back to back in "voice.dat"; clips 8 to
// 17 form the bank of call-outs, loaded in one piece.
constexpr int kVoiceClips = 18;
constexpr int kVoiceBankFirst = 8;
constexpr int16_t kVoiceClipBytes[kVoiceClips] = {17423, 14037, 16191, 17515, 17637, 17773, 19813, 16161, 6349,
                                                  5603,  4233,  6855,  7237,  5823,  8131,  8155,  6521,  3533};
constexpr GuestLoc voice_sizes{kDataSeg, 0x0B3E};
inline GuestS16 voice_size(int clip) { return GuestS16{voice_sizes.at(static_cast<uint32_t>(clip) * 2)}; }
// Where the data blocks of the clip being started lie.
constexpr GuestFar voice_clip_ptr{{kFarSeg, 0x2DEC}};
// The CT-VOICE driver keeps this at FFFFh while a clip plays.
constexpr GuestU16 voice_status{{kDataSeg, 0x10EE}};
// The Sound Blaster's base port and interrupt line, handed to the driver.
constexpr GuestU16 sb_port{{kDataSeg, 0x10F0}};
constexpr GuestU16 sb_irq{{kDataSeg, 0x10F2}};

// The music timer's block lies in its own code segment, so that its
// interrupt handler reaches it before loading any data segment.
constexpr uint16_t kMusicTimerSeg = 0x1337;
constexpr GuestU16 mt_divisor{{kMusicTimerSeg, 0x0010}};
constexpr GuestU16 mt_chain_acc{{kMusicTimerSeg, 0x0012}};
constexpr GuestFar mt_old_int8{{kMusicTimerSeg, 0x0014}};
constexpr GuestU16 mt_ds{{kMusicTimerSeg, 0x0018}};
constexpr GuestU16 mt_saved_ss{{kMusicTimerSeg, 0x001A}};
constexpr GuestU16 mt_saved_sp{{kMusicTimerSeg, 0x001C}};
// Ticks until the music tick is due; minus the lateness while it runs.
constexpr GuestS16 mt_countdown{{kMusicTimerSeg, 0x001E}};
constexpr GuestU8 mt_busy{{kMusicTimerSeg, 0x0020}};
constexpr uint16_t kMusicTimerBlockBytes = 0x0011;
// The stack the music tick runs on, in the game's data segment.
constexpr GuestLoc music_isr_stack{kDataSeg, 0x0EEA};
constexpr uint16_t kMusicIsrStackBytes = 512;
constexpr uint16_t kMusicIsrStackTop = 0x10EA;

}  // namespace sndv
