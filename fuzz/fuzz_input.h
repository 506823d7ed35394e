#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

// What the file-reading fuzz targets share: the input written to a file of their own folder.
namespace fuzz {

/// A folder that lives as long as the fuzzing process.
inline const QString& Folder()
{
    static QTemporaryDir folder;
    static const QString path = folder.path();
    return path;
}

/// Writes the input to Folder()/name; an empty string when it cannot.
inline QString WriteInput(const uint8_t* data, size_t size, const char* name)
{
    const QString path = Folder() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return {};
    return path;
}

/// Failures are expected by the thousand; their log lines and warnings are not the point.
inline void SilenceMessages()
{
    static const bool silenced = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)silenced;
}

/// Reads an opened source decoder to its end (at most maxFrames, so that one input that makes
/// long silence from a few bytes stays quick), then rewinds it and reads once more.
template <class Sample, class Decoder>
void ReadToTheEnd(Decoder& decoder, int64_t maxFrames)
{
    const int channels = decoder.Facts().channels;
    if (channels < 1 || channels > 8)
        return;
    std::vector<Sample> buffer(size_t(4096 * channels));
    int64_t total = 0;
    for (int64_t n; total < maxFrames && (n = decoder.Read(buffer.data(), 4096)) > 0;)
        total += n;
    if (decoder.Rewind())
        (void)decoder.Read(buffer.data(), 4096);
}

}  // namespace fuzz
