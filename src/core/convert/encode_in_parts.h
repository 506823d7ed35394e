#pragma once

#include "core/audio/mp3_encoder.h"
#include "core/audio/source_decoder.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/// One long source encoded in parts on several cores at once, joined into one
/// stream that plays as if one encoder had made it. Each part after the first starts some frames
/// early, so that its encoder is primed by the time its frames are kept, and the part before it
/// runs some frames late; the seam is put at a frame of that overlap where the frames before it
/// leave the reservoir the next part's frame expects, and the bit reservoir is laid out anew.
namespace encode_in_parts {

/// Frames of overlap: dropped while the encoder primes, and where a seam may fall.
inline constexpr int64_t kPrimingFrames = 8;
inline constexpr int64_t kSeamFrames = 16;
/// The least MP3 frames a part is given.
inline constexpr int64_t kLeastPartFrames = 4 * (kPrimingFrames + kSeamFrames);

struct Request {
    QString source;  // a file the reader seeks in sample-exact, at its own rate
    // The file's frames the source is, as AudioSourceReader::Limit takes them (a track of an
    // album image); 0 and -1: all of it.
    int64_t first = 0;
    int64_t end = -1;
    platform::Mp3EncoderSetup setup;
    platform::SamplePrecision precision = platform::SamplePrecision::Int16;
    int64_t frames = 0;  // as the source states them
    int parts = 2;
    std::function<void(int percent)> progress;  // called on the calling thread
    std::function<bool()> cancelled;            // called on every part's thread
};

/// The joined stream: the Info/LAME frame describing it, then its audio frames.
struct Joined {
    std::vector<uint8_t> infoFrame;
    std::vector<uint8_t> audio;
    int64_t framesRead = 0;
    int parts = 0;
    std::vector<int64_t> seams;  // the stream frame each part after the first starts at
};

/// NoSeek: some part could not be sought to; the caller then encodes the source whole.
enum class Failure { None, Read, Encode, Stopped, NoSeam, NoSeek };

struct Outcome {
    std::optional<Joined> joined;
    Failure failure = Failure::None;
    QString reason;  // for Read and Encode
};

/// The most MP3 bytes a source may make at its highest bit rate to be encoded in parts: the
/// parts are joined in memory, which holds the stream about twice over at the join.
inline constexpr int64_t kMostBytesInParts = int64_t(256) << 20;

/// How many parts a source of so many frames is worth cutting into, at most `cores`; 1 when its
/// MP3 at mostKbps (the bit rate, or a VBR's highest) could make more than kMostBytesInParts.
int PartsFor(int64_t frames, int rate, int mostKbps, int cores);

/// Encodes and joins; the calling thread encodes the first part. NoSeam when some seam found
/// no frame to join at (the caller then encodes the source whole).
Outcome Encode(const Request& request);

}  // namespace encode_in_parts
