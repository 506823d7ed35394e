#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <optional>

/// Where an MPEG audio stream begins, found before a file is handed to a decoder that would
/// otherwise resynchronise on false frames in text, PCM or other containers and play noise.
namespace stream_start {

/// Frames in a row that make a stream.
constexpr int kFramesInARow = 4;
/// How far past the ID3v2 tag the first frame may lie (junk a damaged file may start with).
constexpr uint32_t kMaxLeadingJunk = 128 * 1024;
/// What the caller reads from the audio start: the junk allowance and room for the frames.
constexpr uint32_t kWindowBytes = kMaxLeadingJunk + 64 * 1024;

/// The offset in window of the first of kFramesInARow frames, each where the one before ends and
/// all of one version, layer, sampling rate and channel count; fewer frames count when the stream
/// ends with them (at the end of a whole file or at a tag). Free-format frames count too.
/// windowIsWholeRest: window holds everything up to the end of the file.
std::optional<uint32_t> FindFirstFrame(const QByteArray& window, bool windowIsWholeRest);

/// The offset of a file's first real frame, past an ID3v2 tag and leading junk; nothing when the
/// file holds no MPEG audio stream (it is no MP3, whatever its name). in is open for reading, at
/// any position; it is left somewhere after the start.
std::optional<qint64> AudioStart(QIODevice& in);

/// A sampling rate change inside one file: the rate of the first frames and the one that takes over.
struct RateChange {
    uint32_t from = 0;
    uint32_t to = 0;
};

/// Walks the frames of in from start (the first frame) to its end and reports the first place
/// where kFramesInARow frames at another sampling rate take over, as in two files joined. Stray
/// frame-like bytes in damaged parts never count. Free-format streams are not walked.
std::optional<RateChange> FindRateChange(QIODevice& in, qint64 start);

}  // namespace stream_start
