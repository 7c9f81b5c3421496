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
// 1 while a song plays; 0 once stopped or once a song that does not loop has ended.
constexpr GuestU8 music_playing{{kFarSeg, 0x0EB2}};
// Whether the song playing starts again at its end.
constexpr GuestU8 music_loop{{kFarSeg, 0x245A}};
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
// Whether a clip of the table loads into a buffer of `buffer_bytes`: the
// load reads the signed size as an unsigned 16-bit count, so a negative
// size asks for up to 65,535 bytes.
constexpr bool voice_clip_fits(int16_t size, uint16_t buffer_bytes) {
  uint16_t read_bytes = static_cast<uint16_t>(size);
  return read_bytes != 0 && read_bytes <= buffer_bytes;
}
// Where the data blocks of the clip being started lie.
constexpr GuestFar voice_clip_ptr{{kFarSeg, 0x2DEC}};
// The CT-VOICE driver keeps this at FFFFh while a clip plays.
constexpr GuestU16 voice_status{{kDataSeg, 0x10EE}};
// The Sound Blaster's base port and interrupt line, handed to the driver.
constexpr GuestU16 sb_port{{kDataSeg, 0x10F0}};
constexpr GuestU16 sb_irq{{kDataSeg, 0x10F2}};
// The interrupt-mask byte the driver's IRQ probe sets for that line.
constexpr GuestU8 sb_pic_mask{{kDataSeg, 0x10EC}};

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

namespace sndv {

// The OPL2 driver. Voices 0-8 are the chip's channels; in rhythm mode 0-5
// stay melodic and 6-10 are bass drum, snare drum, tom-tom, top cymbal and
// hi-hat.
constexpr int kFmMelodicVoices = 9;
constexpr int kFmVoices = 11;
constexpr int kFmSlots = 18;
constexpr uint8_t kFmNoSlot = 0xFF;

constexpr GuestArray<GuestU8> fm_voice_volume{{kDataSeg, 0x2180}, 1, kFmVoices};
constexpr GuestU8 fm_drum_bits{{kDataSeg, 0x218B}};
constexpr GuestU16 fm_port{{kDataSeg, 0x218C}};
constexpr GuestArray<GuestU8> fm_voice_note{{kDataSeg, 0x228A}, 1, kFmMelodicVoices};
constexpr GuestU8 fm_vibrato_depth{{kDataSeg, 0x2494}};
constexpr GuestU16 fm_bend_range{{kDataSeg, 0x2496}};
constexpr GuestArray<GuestU8> fm_voice_b0{{kDataSeg, 0x2498}, 1, kFmMelodicVoices};
constexpr GuestArray<GuestU8> fm_voice_keyon{{kDataSeg, 0x24A1}, 1, kFmMelodicVoices};
constexpr GuestU8 fm_rhythm_mode{{kDataSeg, 0x24AA}};
constexpr GuestU16 fm_voice_count{{kDataSeg, 0x24AC}};
constexpr GuestU8 fm_note_select{{kDataSeg, 0x24AE}};
constexpr GuestU8 fm_am_depth{{kDataSeg, 0x24AF}};
constexpr GuestU16 fm_wave_enable{{kDataSeg, 0x24B0}};
constexpr GuestArray<GuestU16> fm_voice_bend{{kFarSeg, 0x2F8C}, 2, kFmMelodicVoices};

// One 14-byte parameter record per operator slot, fields in register order
// of the timbre words.
constexpr uint16_t kFmSlotParamBytes = 14;
constexpr GuestTable fm_slot_params{{kDataSeg, 0x218E}, kFmSlotParamBytes};
enum FmSlotField : uint8_t {
  kKeyScaleLevel, kMultiplier, kFeedback, kAttack, kSustainLevel, kSustaining, kDecay,
  kRelease, kTotalLevel, kTremolo, kVibrato, kKeyScaleRate, kFrequencyModulation, kWaveSelect,
};
inline GuestU8 fm_slot_field(uint32_t slot, uint32_t field) { return GuestU8{fm_slot_params.row(slot).at(field)}; }

// Static tables of the driver.
constexpr int kFmDrums = 5;
constexpr GuestArray<GuestU8> fm_drum_bit{{kDataSeg, 0x0E04}, 1, kFmDrums};  // by voice - 6
constexpr GuestLoc fm_default_modulator{kDataSeg, 0x0E0A};
constexpr GuestLoc fm_default_carrier{kDataSeg, 0x0E18};
constexpr GuestTable fm_drum_timbres{{kDataSeg, 0x0E26}, kFmSlotParamBytes};
// Slot pairs (slot A, slot B or kFmNoSlot) by voice.
constexpr GuestTable fm_voice_slots{{kDataSeg, 0x0E7A}, 2};
constexpr GuestTable fm_voice_slots_rhythm{{kDataSeg, 0x0E8C}, 2};
constexpr GuestArray<GuestU8> fm_slot_offset{{kDataSeg, 0x0EA2}, 1, kFmSlots};
constexpr GuestArray<GuestU8> fm_slot_is_carrier{{kDataSeg, 0x0EB4}, 1, kFmSlots};
constexpr GuestArray<GuestU8> fm_slot_voice{{kDataSeg, 0x0EC6}, 1, kFmSlots};
constexpr GuestArray<GuestU8> fm_slot_voice_rhythm{{kDataSeg, 0x0ED8}, 1, kFmSlots};

// F-numbers by semitone (row) and sixteenth of a semitone (column); a
// negative entry belongs to the note's own octave.
constexpr int kFmSemitones = 12, kFmFnumColumns = 16;
constexpr GuestArray<GuestU16> fm_fnum_table{{kDataSeg, 0x0BC4}, 2, kFmSemitones * kFmFnumColumns};
constexpr int kFmNoteIndexes = 96;
constexpr GuestArray<GuestU8> fm_note_octave{{kDataSeg, 0x0D44}, 1, kFmNoteIndexes};
constexpr GuestArray<GuestU8> fm_note_semitone{{kDataSeg, 0x0DA4}, 1, kFmNoteIndexes};

// The sequencer's tables hold 16 tracks; the entries after them belong to
// other variables (the score, `music_loop`, the stage index).
constexpr int kTrackSlots = 16;
// A track's status slot holding this has ended; it is never a status byte.
constexpr uint8_t kTrackEnded = 0x2F;
constexpr int32_t kTrackTimeEnded = 0x7FFFFFFF;
// Absolute tick of the event taken last, and its track.
constexpr GuestU32 seq_now{{kDataSeg, 0x00AE}};
constexpr GuestU16 seq_track{{kDataSeg, 0x00B2}};
constexpr GuestS16 track_count{{kFarSeg, 0x2FC0}};
constexpr GuestU16 ticks_per_quarter{{kFarSeg, 0x45CA}};
constexpr GuestLoc track_ptrs{kFarSeg, 0x452C};
constexpr GuestLoc track_times{kFarSeg, 0x2FC8};
constexpr GuestLoc track_statuses{kFarSeg, 0x244A};
// Read pointer, absolute tick of the next event, running status.
inline GuestFar track_ptr(int i) { return GuestFar{track_ptrs.at(static_cast<uint32_t>(i) * 4)}; }
inline GuestU32 track_time(int i) { return GuestU32{track_times.at(static_cast<uint32_t>(i) * 4)}; }
inline GuestU8 track_status(int i) { return GuestU8{track_statuses.at(static_cast<uint32_t>(i))}; }
// The current track's slots in `track_ptrs` and `track_statuses`.
constexpr GuestFar cur_track_ptr{{kFarSeg, 0x3008}};
constexpr GuestFar cur_status_ptr{{kFarSeg, 0x45C6}};
constexpr GuestU8 music_ended{{kFarSeg, 0x2DEA}};
// The music device's event handlers, far code pointers.
constexpr GuestFar channel_handler{{kFarSeg, 0x44E8}};
constexpr GuestFar meta_handler{{kFarSeg, 0x2FC2}};
constexpr GuestFar sysex_handler{{kFarSeg, 0x4510}};

constexpr GuestU8 music_timer_installed{{kDataSeg, 0x00B7}};
// Per song: whether it starts over at its end.
constexpr GuestLoc song_loops{kDataSeg, 0x00B8};
inline GuestU8 song_loop(int n) { return GuestU8{song_loops.at(static_cast<uint32_t>(n))}; }
// Last volume given to each FM voice.
constexpr GuestLoc fm_channel_velocities{kFarSeg, 0x4514};
inline GuestU16 fm_channel_velocity(int v) { return GuestU16{fm_channel_velocities.at(static_cast<uint32_t>(v) * 2)}; }

// Channel messages as the FM and speaker devices take them: kind
// (status >> 4) & 7, data bytes per kind 0-6 in two copies of one table,
// the FM handler's and the speaker handler's.
constexpr int kChannelMsgKinds = 7;
constexpr GuestArray<GuestU16> fm_msg_data_len{{kDataSeg, 0x00EE}, 2, kChannelMsgKinds};
constexpr GuestArray<GuestU16> speaker_msg_data_len{{kDataSeg, 0x00FC}, 2, kChannelMsgKinds};
// Statuses F1h-FEh (kind 7) reach the channel handlers too; both step
// over them as two bytes.
constexpr uint8_t kNotAChannelMessage = 7;
constexpr uint16_t kNotAChannelMessageBytes = 2;
inline uint16_t channel_msg_bytes(GuestArray<GuestU16> table, uint8_t kind) {
  return kind == kNotAChannelMessage ? kNotAChannelMessageBytes : table[kind].get();
}
// Non-zero: key and channel pressure set the FM voice's volume.
constexpr GuestU16 fm_pressure_volume{{kDataSeg, 0x00B4}};
// Speaker frequency in Hz of the semitones of MIDI notes 60 to 71.
constexpr GuestArray<GuestU16> speaker_note_hz{{kDataSeg, 0x00D6}, 2, kFmSemitones};

// Sound effects on the MIDI devices: the MT-32's rhythm notes for effects
// 0 and 1; the SC-55's program, note and velocity for effects 1 and 2.
constexpr GuestArray<GuestU16> mt32_effect_notes{{kDataSeg, 0x00CC}, 2, 2};
constexpr GuestArray<GuestU8> sc55_effect_program{{kDataSeg, 0x00D0}, 1, 2};
constexpr GuestArray<GuestU8> sc55_effect_note{{kDataSeg, 0x00D2}, 1, 2};
constexpr GuestArray<GuestU8> sc55_effect_velocity{{kDataSeg, 0x00D4}, 1, 2};

}  // namespace sndv
