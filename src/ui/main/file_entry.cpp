#include "ui/main/file_entry.h"

#include "core/io/log.h"
#include "ui/main/given_paths.h"
#include "core/mpeg/audio_file_scan.h"
#include "core/mpeg/mp3_facts.h"
#include "core/mpeg/mpa_exception.h"
#include "core/io/source_type.h"
#include "core/audio/audio_source_reader.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

QString MinutesSeconds(uint64_t seconds)
{
    return QString::asprintf("%.2d:%.2d", int(seconds / 60), int(seconds % 60));
}

}  // namespace

QString SizeText(const QString& path)
{
    const QFileInfo info(path);
    return BytesText(info.isReadable() ? info.size() : 0);
}

QString BytesText(int64_t bytes)
{
    const float megabytes = float(bytes) * (1.0f / 1048576.0f);
    return QString::asprintf("%.2f MB", double(megabytes));
}

QString SecondsText(int64_t seconds)
{
    return MinutesSeconds(uint64_t(std::max<int64_t>(seconds, 0)));
}

QString PlayingTimeText(const QString& path)
{
    platform::AudioSourceReader reader;
    if (!reader.Open(path)) {
        WriteLogStrings("Cannot read the length of %s: %s", path, reader.ErrorText());
        return QStringLiteral("0:00");
    }
    const int64_t ms = reader.LengthMs();
    return QString::asprintf("%.2d:%.2d", int(ms / 60000), int((ms / 1000) % 60));
}

QString TimeText(const QString& path, QStringList* tagErrors)
{
    if (const QString kind = platform::SpecialFileKind(path); !kind.isEmpty()) {
        WriteLogStrings("Cannot read the length of %s: it is %s", path, kind);
        return QStringLiteral("--:--");
    }
    // Read by what it holds (the file is opened here anyway): a WAV named .mp3 has a length.
    const platform::SourceType kind = platform::KindOf(path);
    if (const QString lie = platform::NameLie(path, kind); !lie.isEmpty())
        WriteLog(lie);
    if (kind == platform::SourceType::Mp3) {
        LengthEstimate estimate = EstimateLength(path);
        if (tagErrors)
            *tagErrors << estimate.tagErrors;
        else  // a converted file's: noted, never a box in the middle of a batch
            for (const QString& report : std::as_const(estimate.tagErrors))
                WriteLog(QString(report).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        if (!estimate.seconds) {
            WriteLog(estimate.error);
            return QStringLiteral("--:--");
        }
        return MinutesSeconds(*estimate.seconds);
    }
    if (platform::IsPcmSourceType(kind))
        return PlayingTimeText(path);
    return QString();
}

namespace {

QString Channels(int count)
{
    return count == 1 ? QStringLiteral("1 channel") : QStringLiteral("%1 channels").arg(count);
}

QString AudioDetails(const QString& path)
{
    if (!platform::SpecialFileKind(path).isEmpty())
        return {};  // EntryDetails' size line is all a FIFO or device gets: reading could block
    const platform::SourceType kind = platform::KindOf(path);
    // A name that lies is said first: "x.mp3 is a WAV file".
    QString text = platform::NameLie(path, kind);
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    if (kind == platform::SourceType::Mp3) {
        try {
            // Unreadable tags were reported when the entry was added, not again on every hover.
            const Mp3Facts f = DescribeMp3(path);
            return text + QStringLiteral("Time: %1\nMP3: %2 Hz, %3 (%4), %5 kbit/s %6")
                .arg(MinutesSeconds(f.estimatedSeconds), QString::number(f.sampleRate), Channels(f.channels),
                     f.channelMode, QString::number(f.bitRateKbps), f.bitRateMode);
        } catch (const MpaException&) {
            return text;  // the time column says "--:--" and the log why
        }
    }
    if (platform::IsPcmSourceType(kind)) {
        platform::AudioSourceReader reader;
        if (!reader.Open(path))
            return text;
        text += QStringLiteral("Time: %1\n%2: %3 Hz, %4")
                           .arg(MinutesSeconds(uint64_t(reader.LengthMs() / 1000)), reader.Kind(),
                                QString::number(reader.SampleRate()), Channels(reader.FileChannels()));
        if (reader.BitsPerSample() > 0)
            text += QStringLiteral(", %1 bits (%2)")
                        .arg(QString::number(reader.BitsPerSample()), reader.FormatName());
        else
            text += QStringLiteral(" (%1)").arg(reader.FormatName());
        // The file's own rate: for FLAC and Ogg far below that of the decoded samples.
        if (reader.LengthMs() > 0)
            text += QStringLiteral(", %1 kbit/s").arg(QFileInfo(path).size() * 8 / reader.LengthMs());
        return text;
    }
    return {};
}

}  // namespace

QString EntryDetails(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The file is no longer there.");
    QString text = QStringLiteral("Size: %1 bytes").arg(QLocale::system().toString(info.size()));
    if (const QString audio = AudioDetails(path); !audio.isEmpty())
        text += QLatin1Char('\n') + audio;
    return text;
}
