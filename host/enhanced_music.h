// Arranged music: OGG or WAV tracks that stand in for the game's FM songs.
// Set-up, starting and stopping run on the main thread; rendering on the
// mixer's thread. Functions that start a track return 1 when it starts.
#pragma once
#include <cstdint>

constexpr int kTrackPathSize = 512;

// Creates the lock once; a non-empty folder becomes the first one searched.
void enhanced_music_init(const char *dir);
void enhanced_music_set_enabled(int on);
// With 1, a track file that is found but refused says so on standard error.
void enhanced_music_set_verbose(int on);
int enhanced_music_is_enabled();

// Plays the track of the game's song number; without one, stops the track
// so that the FM music is heard. The track already playing goes on when the
// song's track is the same file.
int enhanced_music_play_track(int song);
// Plays a file path, or else a track name searched in the folders.
int enhanced_music_play_name(const char *path_or_name);
// Searches the folders for the song's (or, with song < 0, only the name's)
// track file; 1 with its path in `out` (kTrackPathSize characters).
int find_track_file(int song, const char *name, char *out);

void enhanced_music_stop();
int enhanced_music_is_playing();
// Fills `frames` stereo frames at the mixer's rate; zeros when nothing plays.
void enhanced_music_render(int16_t *out, uint32_t frames);

// 1 when the folder (null or empty: the arranged-music folder) holds one of
// the probe tracks, else 0.
int enhanced_music_has_tracks(const char *dir);
// Stops the track and frees the lock; after the mixer has shut down.
void enhanced_music_shutdown();
