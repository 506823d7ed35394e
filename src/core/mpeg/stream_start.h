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

/// A sampling rate change inside one file: the rate of the first frames, the one that takes
/// over, and where its first frame lies (bytes after the first frame of the file).
struct RateChange {
    uint32_t from = 0;
    uint32_t to = 0;
    qint64 offset = 0;
    bool operator==(const RateChange&) const = default;
};

/// Looks for the place where kFramesInARow frames at another sampling rate take over, as in two
/// files joined, in a stream handed over piece by piece as it is read (so that a decoder's
/// own reads serve the search too). Stray frame-like bytes in damaged parts never count. A
/// stream whose first frame is free format is not walked. Holds only what it still needs to
/// look ahead (about 64 KiB), however the bytes are cut.
class RateChangeScanner {
public:
    /// The next bytes of the stream; the first ones begin with its first frame.
    void Feed(const char* data, qsizetype size);
    /// No more bytes will come: the tail is searched with the end in view.
    void Finish();
    /// The change, once found (it never goes away).
    const std::optional<RateChange>& Change() const { return m_change; }
    /// Whether more bytes can no longer change the answer.
    bool Done() const { return !m_walking; }

private:
    void Scan(bool atEnd);

    QByteArray m_pending;       // the bytes kept, the undecided ones from m_at
    qsizetype m_at = 0;         // the next position to look at in m_pending
    qint64 m_dropped = 0;       // stream bytes dropped from the front of m_pending
    QByteArray m_firstHeader;   // the first frame's header bytes, once they came
    bool m_walking = true;      // false at the end, on a stream that cannot be walked, or on the change
    std::optional<RateChange> m_change;
};

/// The same search over in, from start (the first frame) to its end.
std::optional<RateChange> FindRateChange(QIODevice& in, qint64 start);

}  // namespace stream_start
