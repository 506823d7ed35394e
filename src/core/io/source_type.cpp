/*
 * Works out a source's kind from its first 512 bytes and, where these settle nothing, from its
 * extension, then words that kind for messages. KindOf joins the two tests, while NameLie sets the
 * name's claim against a kind the caller already has. Nothing is cached or shared: each sniff
 * opens the file anew, and the other functions work on the path's text and the kind they are
 * given.
 */
#include "core/io/source_type.h"

#include "core/mpeg/id3v2_header.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

SourceType OggType(const QByteArray& page)
{
    // The first page's header is 27 bytes and its segment table; the first packet follows.
    if (page.size() < 28)
        return SourceType::OtherOgg;
    // Byte 26 counts the segment table's entries: with 1 the packet starts at byte 28, with the
    // largest count, 255, at byte 282, still inside the 512 bytes read. A page cut off before its
    // packet gives an empty array, which matches no codec and ends as OtherOgg.
    const QByteArray packet = page.mid(27 + uchar(page[26]));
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

// An MPEG audio frame header: the sync, and no reserved version, layer, bit rate or rate.
bool IsFrameHeader(QByteArrayView bytes)
{
    if (bytes.size() < 4)
        return false;
    const uchar b1 = uchar(bytes[1]);
    const uchar b2 = uchar(bytes[2]);
    // FF FB 90 passes: the version bits are 3, the layer bits 1, the bit rate index 9 and the rate
    // index 0. A bit rate index of 0, the free format, is accepted as well.
    return uchar(bytes[0]) == 0xFF && (b1 & 0xE0) == 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) != 0
           && (b2 >> 4) != 15 && ((b2 >> 2) & 3) != 3;
}

// What follows a leading ID3v2 tag: FLAC and MPEG audio both come tagged so.
SourceType AfterId3v2(QFile& file, qsizetype start)
{
    // The tag may be longer than the bytes already read, as with an embedded picture, so the file
    // is read again at its end. If nothing follows the tag, the short read yields Unknown.
    if (!file.seek(start))
        return SourceType::Unknown;
    const QByteArray next = file.read(4);
    if (next == "fLaC")
        return SourceType::Flac;
    return IsFrameHeader(next) ? SourceType::Mp3 : SourceType::Unknown;
}

QString Extension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a hidden name, not an extension: ".mp3" gives an empty string,
    // "a.b.MP3" gives "mp3".
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

bool IsOgg(SourceType type)
{
    return type == SourceType::OggFlac || type == SourceType::OggVorbis || type == SourceType::Opus
           || type == SourceType::Speex || type == SourceType::OtherOgg;
}

}  // namespace

SourceType SniffSourceType(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SourceType::Unknown;
    const QByteArray head = file.read(512);
    // Bytes 4 to 7 hold a size and are not looked at. The length test must come first, since
    // sliced() requires its range to exist.
    if (head.size() >= 12 && QByteArrayView(head).sliced(8, 4) == "WAVE"
        && (head.startsWith("RIFF") || head.startsWith("RIFX") || head.startsWith("RF64")
            || head.startsWith("BW64")))
        return SourceType::Wav;
    if (head.size() >= 12 && head.startsWith("FORM")
        && (QByteArrayView(head).sliced(8, 4) == "AIFF" || QByteArrayView(head).sliced(8, 4) == "AIFC"))
        return SourceType::Aiff;
    if (head.startsWith("OggS"))
        return OggType(head);
    // A FLAC file may start with an ID3v2 tag, which libFLAC skips; so may MPEG audio.
    if (const qsizetype start = LeadingId3v2TagLength(head); start > 0)
        return AfterId3v2(file, start);
    if (head.startsWith("fLaC"))
        return SourceType::Flac;
    // Tried last because it is the weakest test: it matches a few bit fields, where the others
    // match whole signatures.
    return IsFrameHeader(head) ? SourceType::Mp3 : SourceType::Unknown;
}

SourceType KindOf(const QString& path)
{
    const SourceType sniffed = SniffSourceType(path);
    // A file that cannot be opened also sniffs as Unknown, so it too gets the kind its name
    // claims.
    return sniffed != SourceType::Unknown ? sniffed : KindByName(path);
}

SourceType KindByName(const QString& path)
{
    const QString extension = Extension(path);
    if (extension == QLatin1String("mp3"))
        return SourceType::Mp3;
    if (extension == QLatin1String("wav"))
        return SourceType::Wav;
    if (extension == QLatin1String("flac"))
        return SourceType::Flac;
    if (extension == QLatin1String("aif") || extension == QLatin1String("aiff") || extension == QLatin1String("aifc"))
        return SourceType::Aiff;
    if (extension == QLatin1String("opus"))
        return SourceType::Opus;
    // The name cannot tell the codec, so this is the general Ogg kind, which IsPcmSourceType
    // refuses; only the content can turn it into Vorbis, Opus or FLAC.
    if (extension == QLatin1String("ogg") || extension == QLatin1String("oga"))
        return SourceType::OtherOgg;
    return SourceType::Unknown;
}

bool IsPcmSourceType(SourceType type)
{
    // There is no default case, so that the compiler can warn when a new kind is not sorted here.
    switch (type) {
    case SourceType::Wav:
    case SourceType::Aiff:
    case SourceType::Flac:
    case SourceType::OggFlac:
    case SourceType::OggVorbis:
    case SourceType::Opus: return true;
    case SourceType::Mp3:
    case SourceType::Speex:
    case SourceType::OtherOgg:
    case SourceType::Unknown: break;
    }
    return false;
}

QString IndefiniteName(SourceType type, const QString& path)
{
    // front() needs a name that is not empty, which SourceTypeName guarantees by ending in "WAV".
    const QString name = SourceTypeName(type, path);
    // "MP3" is read "em-pee-three".
    const bool vowel = QStringLiteral("AEIOUM").contains(name.front());
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}

QString NameLie(const QString& path, SourceType kind)
{
    const SourceType claimed = KindByName(path);
    if (claimed == SourceType::Unknown || kind == SourceType::Unknown || kind == claimed)
        return {};
    // ".ogg" and ".oga" hold any Ogg stream; ".opus" is an Ogg name too, if a narrow one.
    if (claimed == SourceType::OtherOgg && IsOgg(kind))
        return {};
    // Vorbis in "x.opus" therefore passes without a message, but Ogg FLAC in "x.flac" is reported
    // as "x.flac is an Ogg FLAC file".
    if (claimed == SourceType::Opus && IsOgg(kind))
        return {};
    return QStringLiteral("%1 is %2 file").arg(path, IndefiniteName(kind, path));
}

QString SourceTypeName(SourceType type, const QString& path)
{
    switch (type) {
    case SourceType::Mp3: return QStringLiteral("MP3");
    case SourceType::Wav: return QStringLiteral("WAV");
    case SourceType::Aiff: return QStringLiteral("AIFF");
    case SourceType::Flac: return QStringLiteral("FLAC");
    case SourceType::OggFlac: return QStringLiteral("Ogg FLAC");
    case SourceType::OggVorbis: return QStringLiteral("Ogg Vorbis");
    case SourceType::Opus: return QStringLiteral("Opus");
    case SourceType::Speex: return QStringLiteral("Speex");
    case SourceType::OtherOgg: return QStringLiteral("Ogg");
    case SourceType::Unknown: break;
    }
    // Reached only for Unknown. Unlike Extension, suffix() takes "mp3" from a file named just
    // ".mp3", so that file is called MP3 here although KindByName finds no kind.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("flac"))
        return QStringLiteral("FLAC");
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

QString SourceNamed(SourceType type, const QString& path)
{
    if (type == SourceType::Unknown)
        return path;
    return QStringLiteral("the %1 file %2").arg(SourceTypeName(type, path), path);
}

}  // namespace platform
