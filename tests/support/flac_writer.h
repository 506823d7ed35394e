#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// FLAC files of any depth made with libFLAC's encoder, the library of the FLAC tools.
namespace test {

struct FlacFormat {
    int rate = 44100;
    int channels = 2;
    int bits = 16;
    bool stateLength = true;  // false: written as to a pipe, STREAMINFO says neither length nor MD5
    std::vector<std::pair<QByteArray, QByteArray>> comments;  // Vorbis comments
    QByteArray cover;                                        // a front cover picture (image/png)
};

/// samples: interleaved, right-justified to format.bits. True when written.
bool WriteFlac(const QString& path, const std::vector<int32_t>& samples, const FlacFormat& format);

/// A sine tone at the given fraction of full scale, the same on every channel.
std::vector<int32_t> FlacTone(double frequency, const FlacFormat& format, int64_t frames, double level);

/// The file with a metadata block of the given type (a reserved one, say) and length put in
/// right after STREAMINFO.
QByteArray WithMetadataBlock(const QByteArray& flac, int type, const QByteArray& body);

/// The file with STREAMINFO saying it holds frames samples per channel.
QByteArray WithStatedFrames(QByteArray flac, uint64_t frames);

/// The audio frames of a FLAC file: what follows its metadata blocks.
QByteArray AudioFramesOf(const QByteArray& flac);

}  // namespace test
