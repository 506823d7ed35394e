// Runs the WAV to MP3 conversion (libsndfile's reading, the encoder layer, the output file) over
// arbitrary file contents.
#include "engine/transcoder.h"
#include "platform/file.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const bool silenced = [] {
        // Failures are expected by the thousand; their log lines are not the point.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)silenced;
    const QString source = folder.path() + QStringLiteral("/input.wav");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    BE_CONFIG config;
    std::memset(&config, 0, sizeof config);
    config.dwBitrate = 64;
    config.dwMaxBitrate = 128;
    config.bWriteVBRHeader = size % 2;  // both with and without the Info tag
    CTranscoder transcoder(CTranscoder::ProgressSink{});
    try {
        transcoder.EncodeWavToMp3(source, folder.path() + QStringLiteral("/output.mp3"), config);
    } catch (const platform::CFileException&) {
    }
    return 0;
}
