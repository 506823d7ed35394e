#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

class QFile;
namespace platform {
class Mp3Decoder;
}
namespace stream_start {
class RateChangeScanner;
}

/// The one decode loop of an MP3 run: a range of the file through the decoder into a sink. A run
/// in one piece decodes the whole stream so; a long stream's second half, on a core of its own,
/// decodes its part so (see second_half.h), and the two agree by construction.
namespace decode_range {

/// What the loop tells its caller, on the loop's thread.
class Sink {
public:
    virtual ~Sink() = default;
    /// Asked before each step of the decoder: false stops the loop (Stopped).
    virtual bool Go() = 0;
    /// Samples the decoder handed over; false stops the loop (SinkFailed).
    virtual bool Take(std::span<const uint8_t> pcm) = 0;
    /// After each read of the file: how many bytes of it were read so far in all.
    virtual void Read(qint64 total) { (void)total; }
    /// The decoder's diagnostic lines.
    virtual void Diagnose(const char* line) { (void)line; }
};

enum class End {
    Done,         // the stream is through
    Broken,       // the decoder cannot go on; what it decoded before is taken
    Stopped,      // the sink said so
    ReadFailed,   // the file could not be read
    Shorter,      // the file ended before the range did
    RateChanged,  // the rate scanner found a change (its Change() says which)
    SinkFailed,   // the sink could not take the samples
};

struct Outcome {
    End end = End::Done;
    QString reason;  // the decoder's words for Broken, the file's for ReadFailed
};

/// What to decode: bytes bytes of in from its position, after prefix (fed first, not scanned
/// for rate changes: the Info frame a second half begins with).
struct Range {
    QFile& in;
    qint64 bytes;
    QByteArray prefix = {};
};

/// Decodes the range; every byte read from the file goes through rates as well.
Outcome DecodeRange(platform::Mp3Decoder& decoder, const Range& range, stream_start::RateChangeScanner& rates,
                    Sink& sink);

}  // namespace decode_range
