#pragma once

#include "core/settings/encoder_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Test audio made on the spot: tones, hand-built WAV files, and independent decoders for checks.
namespace test {

struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
    int64_t Frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};

/// A sine tone, the same on every channel.
Pcm Tone(double frequency, int rate, int channels, double seconds, int amplitude = 12000);
/// 12 ms noise bursts every 250 ms over a 110 Hz tone, 44.1 kHz stereo: a signal whose frames
/// need very different numbers of bits.
Pcm Bursts(double seconds);
/// A canonical 16-bit PCM WAV file; extraChunk (a whole chunk, id and size included) goes
/// between the format chunk and the data chunk.
QByteArray MakeWav(const Pcm& pcm, const QByteArray& extraChunk = {});
constexpr int kWavePcm = 1;
constexpr int kWaveFloat = 3;
/// A WAV file of any sample format: data holds the interleaved samples as they are stored.
QByteArray MakeWavOf(int rate, int channels, int formatTag, int bits, const QByteArray& data,
                     const QByteArray& extraChunk = {});
bool WriteBytes(const QString& path, const QByteArray& bytes);
/// The encoder's other sources, written by libsndfile.
enum class SoundFileKind { Flac16, Flac24, Aiff, OggVorbis, OggOpus };
bool WriteSoundFile(const QString& path, const Pcm& pcm, SoundFileKind kind);
/// The hidden temporary outputs (written, not yet renamed into place) in a folder.
QStringList TemporaryOutputsIn(const QString& folder);
/// TemporaryOutputsIn, and removes them: a case that fails by leaving one reports it, and the
/// cases after it start clean.
QStringList TakeTemporaryOutputsIn(const QString& folder);
QByteArray ReadBytes(const QString& path);
/// Every file below folder, hidden ones included, as paths relative to it, sorted.
QStringList FilesBelow(const QString& folder);

/// Decodes an MP3 file with libmpg123 directly (gapless on), at its own channel count.
Pcm DecodeMp3(const QString& path);
/// Reads a WAV file with libsndfile.
Pcm ReadWav(const QString& path);

/// The tone's frequency from the zero crossings of one channel.
double DominantFrequency(const Pcm& pcm, int channel = 0);
int MaxAmplitude(const Pcm& pcm);

/// One MPEG-1 Layer III frame as an independent reader sees it.
struct Mp3Frame {
    int bitRate = 0;        // kbit/s
    int mode = 0;           // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int mainDataBegin = 0;  // bytes the frame borrows from those before it (the bit reservoir)
};
/// The MPEG-1 Layer III frames of an MP3 file's bytes, from the first one on (past an ID3v2
/// tag), the Info frame included; it stops at the first byte that is no frame.
std::vector<Mp3Frame> Mp3Frames(const QByteArray& mp3);

/// The exit status of a reference tool (flac, opusinfo, ogginfo) run on args; -1 when it did not
/// end normally within a minute, nothing when it is not installed.
std::optional<int> ToolExit(const QString& tool, const QStringList& args);

/// Plain encoder settings most tests encode with: 128 kbit/s constant, stereo, no flags.
EncoderSettings PlainEncoderSettings();
/// Encodes pcm into mp3Path straight through the encoder (with the Info tag when settings ask
/// for the VBR header); true on success.
bool EncodeToMp3(const Pcm& pcm, const QString& mp3Path, const EncoderSettings& settings);

}  // namespace test
