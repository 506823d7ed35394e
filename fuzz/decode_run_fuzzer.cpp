// Runs the MP3 to WAV conversion (stream check, libmpg123 behind the decoder layer, the WAV
// writer) over arbitrary file contents.
#include "engine/transcoder.h"
#include "platform/file.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static std::FILE* quiet = std::fopen("/dev/null", "w");
    static const bool silenced = [] {
        // Failures are expected by the thousand; their log lines are not the point.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)silenced;
    const QString source = folder.path() + QStringLiteral("/input.mp3");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CTranscoder transcoder(CTranscoder::ProgressSink{});
    transcoder.SetDiagnostics(quiet ? quiet : stderr);
    try {
        transcoder.DecodeMp3ToWav(source, folder.path() + QStringLiteral("/output.wav"));
    } catch (const platform::CFileException&) {
    }
    return 0;
}
