#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <functional>
#include <optional>

/// Where a long MPEG-1 Layer III stream can be cut so that two decoders, each on a core of its
/// own, decode its halves and their outputs join into exactly what one decoder gives.
///
/// The second decoder starts some frames before the cut (the lead-in), so that the bit
/// reservoir, the overlap of the transform and the synthesis filter hold what they would hold
/// in one run by the time the cut is reached. The filter's ring turns by a quarter of its
/// length each frame, and its position decides how sums are rounded, so the lead-in begins at
/// a frame whose number is a multiple of 4. The stream's own Xing/Info frame goes first, its
/// frame count lowered by the frames left out, so that the decoder trims the end of the
/// stream (gapless playback) where a decoder of the whole stream would.
namespace stream_split {

struct Split {
    /// What the second decoder is fed first: the stream's Xing/Info frame with its frame count
    /// lowered by leadFrame, or nothing when the stream has none.
    QByteArray infoFrame;
    qint64 leadOffset = 0;       // file offset of the lead-in's first frame
    int64_t leadFrame = 0;       // its number among the frames a decoder outputs (a multiple of 4)
    int64_t cutFrame = 0;        // the first frame of the second half
    uint32_t samplesPerFrame = 0;
};

/// Frames the second decoder decodes before the cut and throws away.
constexpr int64_t kLeadInFrames = 16;
/// Streams shorter than this are decoded in a moment by one decoder.
constexpr qint64 kLeastBytes = 1024 * 1024;

/// The cut of the stream that starts at audioStart (its first frame) in a file of fileSize
/// bytes: the first frame past the middle. Nothing when the stream is not one unbroken run of
/// MPEG-1 Layer III frames of one rate and channel count up to there, or too short to be worth
/// two decoders. stopped is asked between reads.
std::optional<Split> FindSplit(QIODevice& in, qint64 audioStart, qint64 fileSize,
                               const std::function<bool()>& stopped);

}  // namespace stream_split
