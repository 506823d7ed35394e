#pragma once

#include <QIODevice>
#include <QString>

/// Where an MP3's stream of frames ends. Bytes appended after the last frame (random data, the
/// rest of a broken download) hold sync patterns enough for a decoder that resynchronises without
/// limit to play them as noise; the stream stops where its frames stop being one.
namespace stream_end {

/// Frames of the stream's shape that must follow one another after a gap for the stream to go
/// on past it (fewer when they reach the end of the audio).
constexpr int kFramesAfterAGap = 8;

struct StreamEnd {
    qint64 end = 0;         // just after the stream's last frame
    qint64 passedOver = 0;  // bytes from there to the end of the audio that are not the stream
    bool operator==(const StreamEnd&) const = default;
};

/// Walks the frames from start (the stream's first frame) up to limit (the end of the audio,
/// before the tags at the end of the file): each frame lies where the one before ends, with the
/// first one's version, layer, sampling rate and channel count; after a gap the stream goes on
/// only where kFramesAfterAGap such frames follow. A tail whose frames run to limit is recognised
/// from its last 64 KiB, so a sound file is not read whole. A last frame cut short counts (the
/// file was cut, the frames were not junk). A free-format stream, or one whose first frames do
/// not make a run, is taken to run to limit.
StreamEnd FindStreamEnd(QIODevice& in, qint64 start, qint64 limit);

/// The same for a file, up to the tags at its end; its stream begins at start.
StreamEnd FindStreamEnd(const QString& path, qint64 start);

/// Where a file's audio ends: its size less the tags at its end, as the analysis finds them.
qint64 AudioLimit(const QString& path);

/// Where the stream of a file ends (its whole size when it holds no MP3 stream).
qint64 Mp3StreamEnd(const QString& path);

}  // namespace stream_end
