/*
 * Tells a source's format from its first 512 bytes, looking further only past a leading ID3v2 tag,
 * and names formats for messages. The file's extension plays no part in detection; it serves only
 * to name a file whose type is Unknown.
 */
#include "source_type.h"

#include "id3v2_header.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

SourceType OggType(const QByteArray& page)
{
    // The first page's header is 27 bytes and its segment table; the first packet follows.
    if (page.size() < 28)
        return SourceType::OtherOgg;
    // Byte 26 counts the table's one-byte entries, so with one segment the packet starts at 28. If
    // the table runs past the data, the packet is empty and the result is OtherOgg.
    const QByteArray packet = page.mid(27 + uchar(page[26]));
    // The literal is split because F is a hex digit and would be read as part of the \x7f escape.
    if (packet.startsWith("\x7f" "FLAC"))
        return SourceType::OggFlac;
    if (packet.startsWith("\x01vorbis"))
        return SourceType::OggVorbis;
    if (packet.startsWith("OpusHead"))
        return SourceType::Opus;
    if (packet.startsWith("Speex   "))
        return SourceType::Speex;
    return SourceType::OtherOgg;
}

}  // namespace

SourceType SniffSourceType(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SourceType::Unknown;
    const QByteArray head = file.read(512);
    // The size test must come first, since sliced() requires the range to lie inside the data.
    if (head.size() >= 12 && QByteArrayView(head).sliced(8, 4) == "WAVE"
        && (head.startsWith("RIFF") || head.startsWith("RIFX") || head.startsWith("RF64")
            || head.startsWith("BW64")))
        return SourceType::Wav;
    if (head.size() >= 12 && head.startsWith("FORM")
        && (QByteArrayView(head).sliced(8, 4) == "AIFF" || QByteArrayView(head).sliced(8, 4) == "AIFC"))
        return SourceType::Aiff;
    if (head.startsWith("OggS"))
        return OggType(head);
    // A FLAC file may start with an ID3v2 tag, which libFLAC skips.
    const qsizetype start = LeadingId3v2TagLength(head);
    // The tag may be longer than the bytes already read, so the marker is read from the file
    // itself.
    if (start > 0 && file.seek(start))
        return file.read(4) == "fLaC" ? SourceType::Flac : SourceType::Unknown;
    return head.startsWith("fLaC") ? SourceType::Flac : SourceType::Unknown;
}

QString SourceTypeName(SourceType type, const QString& path)
{
    switch (type) {
    case SourceType::Wav: return QStringLiteral("WAV");
    case SourceType::Aiff: return QStringLiteral("AIFF");
    case SourceType::Flac: return QStringLiteral("FLAC");
    case SourceType::OggFlac: return QStringLiteral("Ogg FLAC");
    case SourceType::OggVorbis: return QStringLiteral("Ogg Vorbis");
    case SourceType::Opus: return QStringLiteral("Opus");
    case SourceType::Speex: return QStringLiteral("Speex");
    case SourceType::OtherOgg: return QStringLiteral("Ogg");
    // Leaves the switch for the guess by extension below.
    case SourceType::Unknown: break;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("flac"))
        return QStringLiteral("FLAC");
    // The prefix covers aif, aiff and aifc.
    if (suffix.startsWith(QLatin1String("aif")))
        return QStringLiteral("AIFF");
    if (suffix == QLatin1String("opus"))
        return QStringLiteral("Opus");
    if (suffix == QLatin1String("ogg") || suffix == QLatin1String("oga"))
        return QStringLiteral("Ogg");
    if (suffix == QLatin1String("mp3"))
        return QStringLiteral("MP3");
    return QStringLiteral("WAV");
}

}  // namespace platform
