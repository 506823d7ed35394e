#include "file_entry.h"

#include "engine/log.h"
#include "mpeg/audio_file_scan.h"
#include "mpeg/mpa_exception.h"
#include "platform/wav_reader.h"

#include <QFileInfo>

namespace {

QString MinutesSeconds(uint64_t seconds)
{
    return QString::asprintf("%.2d:%.2d", int(seconds / 60), int(seconds % 60));
}

}  // namespace

QString SizeText(const QString& path)
{
    const QFileInfo info(path);
    const float megabytes = info.isReadable() ? float(info.size()) * (1.0f / 1048576.0f) : 0.0f;
    return QString::asprintf("%.2f MB", double(megabytes));
}

QString GetWavLengthText(const QString& path)
{
    platform::WavReader reader;
    if (!reader.Open(path)) {
        WriteLogStrings("Cannot read the length of %s: %s", path, reader.ErrorText());
        return QStringLiteral("0:00");
    }
    const int64_t ms = reader.LengthMs();
    return QString::asprintf("%.2d:%.2d", int(ms / 60000), int((ms / 1000) % 60));
}

QString TimeText(const QString& path)
{
    const QString suffix = path.right(3).toLower();
    if (suffix == QLatin1String("mp3")) {
        try {
            return MinutesSeconds(GetEstimatedLength(path));
        } catch (const CMPAException& e) {
            WriteLog(e.GetErrorText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
            return QStringLiteral("--:--");
        }
    }
    if (suffix == QLatin1String("wav"))
        return GetWavLengthText(path);
    return QString();
}
