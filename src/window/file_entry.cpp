/*
 * Builds the short size and time texts of a list row and the longer details text of an entry. Each
 * call reads the file anew from its path and keeps nothing for the next. The last three letters of
 * the name, in either case, choose between the MP3 and the WAV reading. A file that cannot be read
 * as audio yields a placeholder or no audio lines; the time functions also log the reason, the
 * details do not.
 */
#include "file_entry.h"

#include "engine/log.h"
#include "mpeg/audio_file_scan.h"
#include "mpeg/mp3_facts.h"
#include "mpeg/mpa_exception.h"
#include "platform/wav_reader.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// Minutes are not carried into hours: 3725 seconds give "62:05".
QString MinutesSeconds(uint64_t seconds)
{
    return QString::asprintf("%.2d:%.2d", int(seconds / 60), int(seconds % 60));
}

}  // namespace

QString SizeText(const QString& path)
{
    const QFileInfo info(path);
    // A megabyte is 1048576 bytes here, so 1572864 bytes give "1.50 MB" and a file of 5000 bytes
    // still shows "0.00 MB".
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
    // Fractions of a second are dropped: 125900 ms give "02:05".
    return QString::asprintf("%.2d:%.2d", int(ms / 60000), int((ms / 1000) % 60));
}

QString TimeText(const QString& path)
{
    const QString suffix = path.right(3).toLower();
    if (suffix == QLatin1String("mp3")) {
        try {
            return MinutesSeconds(GetEstimatedLength(path));
        } catch (const CMPAException& e) {
            // Line breaks become spaces so that the error stays on one log line.
            WriteLog(e.GetErrorText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
            return QStringLiteral("--:--");
        }
    }
    if (suffix == QLatin1String("wav"))
        return GetWavLengthText(path);
    return QString();
}

namespace {

QString Channels(int count)
{
    return count == 1 ? QStringLiteral("1 channel") : QStringLiteral("%1 channels").arg(count);
}

QString AudioDetails(const QString& path)
{
    const QString suffix = path.right(3).toLower();
    if (suffix == QLatin1String("mp3")) {
        try {
            const Mp3Facts f = DescribeMp3(path);
            // One arg() call with all the values fills the places in a single pass, so a "%1"
            // inside a value is not replaced in turn.
            return QStringLiteral("Time: %1\nMP3: %2 Hz, %3 (%4), %5 kbit/s %6")
                .arg(MinutesSeconds(f.estimatedSeconds), QString::number(f.sampleRate), Channels(f.channels),
                     f.channelMode, QString::number(f.bitRateKbps), f.bitRateMode);
        } catch (const CMPAException&) {
            return {};  // the time column says "--:--" and the log why
        }
    }
    if (suffix == QLatin1String("wav")) {
        platform::WavReader reader;
        if (!reader.Open(path))
            return {};
        // The first factor is widened so that the whole product is computed in 64 bits; 44100 Hz,
        // 2 channels and 16 bits give 1411.
        const int64_t kbps = int64_t(reader.SampleRate()) * reader.Channels() * reader.BitsPerSample() / 1000;
        return QStringLiteral("Time: %1\nWAV: %2 Hz, %3, %4 bits (%5), %6 kbit/s")
            .arg(MinutesSeconds(uint64_t(reader.LengthMs() / 1000)), QString::number(reader.SampleRate()),
                 Channels(reader.Channels()), QString::number(reader.BitsPerSample()), reader.FormatName(),
                 QString::number(kbps));
    }
    return {};
}

}  // namespace

QString EntryDetails(const QString& path)
{
    const QFileInfo info(path);
    // Tested first, since QFileInfo reports size 0 for a missing file, which would look like an
    // empty one.
    if (!info.exists())
        return QStringLiteral("The file is no longer there.");
    QString text = QStringLiteral("Size: %1 bytes").arg(QLocale::system().toString(info.size()));
    if (const QString audio = AudioDetails(path); !audio.isEmpty())
        text += QLatin1Char('\n') + audio;
    return text;
}
