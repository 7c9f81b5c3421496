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
