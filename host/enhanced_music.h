// Arranged music: OGG or WAV tracks that stand in for the game's FM songs.
#pragma once

// 1 when the folder (null or empty: the arranged-music folder) holds one of
// the probe tracks, else 0.
int enhanced_music_has_tracks(const char *dir);
