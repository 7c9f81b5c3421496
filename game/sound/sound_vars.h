// Guest variables of the music and voice system.
#pragma once
#include "game/guest.h"

namespace sndv {

constexpr int kSongCount = 20;
constexpr GuestLoc song_data{kFarSeg, 0x0EB4};
constexpr GuestLoc song_wanted{kFarSeg, 0x300C};

inline GuestFar song_block(int n) { return GuestFar{song_data.at(static_cast<uint32_t>(n) * 4)}; }

}  // namespace sndv
