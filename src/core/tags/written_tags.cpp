// The tags of the formats written after their audio: FLAC, Ogg Vorbis, Opus and WAV.
#include "core/tags/written_tags.h"

#include "core/tags/tag_mapping.h"
#include "core/io/source_type.h"
#include "core/tags/taglib_text.h"

#include <QFile>

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Opus gains are relative to -23 LUFS (EBU R128), ReplayGain's to -18 LUFS.
constexpr double kR128ReferenceLufs = -23.0;

TagLib::ByteVector ToByteVector(const QByteArray& bytes)
{
    // The length is passed along because picture data holds zero bytes, at which a plain C string
    // would end.
    return TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
}

// Every gain the source carried is dropped: it was measured on other samples.
void DropGains(TagProperties& properties)
{
    // The loop header has no increment: the next position comes from erase() for a dropped key and
    // from std::next for a kept one, since an erased iterator may not be advanced. Matching by
    // prefix takes track and album values, gains and peaks alike.
    for (auto it = properties.begin(); it != properties.end();)
        it = it.key().startsWith(QLatin1String("REPLAYGAIN_")) || it.key().startsWith(QLatin1String("R128_"))
                 ? properties.erase(it)
                 : std::next(it);
}

// Vorbis comments keep the number and the total apart: TRACKNUMBER=3, TRACKTOTAL=12.
void SplitTotal(TagProperties& properties, const QString& number, const QString& total)
{
    // A missing key gives an empty text here, which has no slash, so nothing is added for it. Only
    // the first value of the key is looked at.
    const QString value = properties.value(number).value(0);
    const qsizetype slash = value.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    // "3/12" leaves "3" under number and gives "12" to total; "3/" leaves "3" and sets no total. A
    // total the source already states on its own wins over the one after the slash.
    properties[number] = QStringList{value.left(slash).trimmed()};
    if (const QString of = value.mid(slash + 1).trimmed(); !of.isEmpty() && !properties.contains(total))
        properties[total] = QStringList{of};
}

// Builds a picture the caller owns. TagLib's addPicture takes ownership of a raw pointer, so
// callers hand it over with release().
std::unique_ptr<TagLib::FLAC::Picture> FlacPicture(const CarriedPicture& carried)
{
    auto picture = std::make_unique<TagLib::FLAC::Picture>();
    // FLAC numbers its types as ID3v2 does, up to 20 (a publisher's logo).
    const bool known = carried.type >= 0 && carried.type <= int(TagLib::FLAC::Picture::PublisherLogo);
    // A type outside the range, such as -1 or 21, becomes Other, so no value without an enumerator
    // is cast.
    picture->setType(known ? TagLib::FLAC::Picture::Type(carried.type) : TagLib::FLAC::Picture::Other);
    picture->setMimeType(ToTagString(carried.mime.isEmpty() ? QStringLiteral("image/jpeg") : carried.mime));
    picture->setDescription(ToTagString(carried.description));
    picture->setWidth(carried.width);
    picture->setHeight(carried.height);
    picture->setColorDepth(carried.depth);
    picture->setNumColors(carried.colors);
    picture->setData(ToByteVector(carried.data));
    return picture;
}

// Splits a copy, so the carried tags keep their "3/12" form; the WAV branch of WriteTagsInto
// writes that form unsplit.
TagLib::PropertyMap CommentProperties(const CarriedTags& tags)
{
    TagProperties properties = tags.properties;
    SplitTotal(properties, QStringLiteral("TRACKNUMBER"), QStringLiteral("TRACKTOTAL"));
    SplitTotal(properties, QStringLiteral("DISCNUMBER"), QStringLiteral("DISCTOTAL"));
    return ToPropertyMap(properties);
}

void FillComment(TagLib::Ogg::XiphComment& comment, const CarriedTags& tags)
{
    // setProperties replaces the text fields the comment had, so what is not among the carried
    // tags does not stay in it.
    comment.setProperties(CommentProperties(tags));
    // Each one a METADATA_BLOCK_PICTURE field, which the comment owns from here.
    for (const CarriedPicture& picture : tags.PicturesToWrite())
        comment.addPicture(FlacPicture(picture).release());
}

// Lets TagLib open a written file by its name for the time it rewrites the tags: a temporary file
// made for a read-only target already has that target's mode.
class WritableForAWhile {
public:
    explicit WritableForAWhile(const QString& path) : m_name(QFile::encodeName(path))
    {
        struct stat st {};
        // Only a file whose owner may not write is touched: mode 0444 becomes 0644 until the
        // destructor puts 0444 back. When stat or chmod fails nothing is marked as changed, and
        // opening the file for the tags then decides the outcome.
        if (::stat(m_name.constData(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
            m_mode = st.st_mode & 07777;
            m_changed = ::chmod(m_name.constData(), m_mode | S_IWUSR) == 0;
        }
    }
    ~WritableForAWhile()
    {
        if (m_changed)
            ::chmod(m_name.constData(), m_mode);
    }
    // A copy's destructor would take the write permission away while the first object still needs
    // it.
    WritableForAWhile(const WritableForAWhile&) = delete;
    WritableForAWhile& operator=(const WritableForAWhile&) = delete;

private:
    QByteArray m_name;
    mode_t m_mode = 0;
    bool m_changed = false;
};

}  // namespace

// A ReplayGain of -6 dB becomes -6 - 23 + 18 = -11 dB, written as -11 * 256 = "-2816". The clamp
// keeps the result in the signed 16 bits an R128 gain may take.
QString R128GainText(double replayGain)
{
    const double gain = replayGain + kR128ReferenceLufs - kReplayGainReferenceLufs;
    return QString::number(std::clamp<long>(std::lround(gain * 256.0), -32768, 32767));
}

// Takes the tags by value because it edits them: the source's gains go out and the measured ones
// come in before anything is written.
Result<void> WriteTagsInto(const QString& path, Conversion conversion, CarriedTags tags,
                         const std::optional<ReplayGainValue>& gain)
{
    // Must come before the new gains are set, whose keys have the same prefixes. Without a
    // measured gain the file ends up with none.
    DropGains(tags.properties);
    if (gain && conversion == Conversion::ToOpus) {
        tags.SetText(QStringLiteral("R128_TRACK_GAIN"), R128GainText(gain->gain));
    } else if (gain) {
        tags.SetText(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), ReplayGainText(gain->gain));
        tags.SetText(QStringLiteral("REPLAYGAIN_TRACK_PEAK"), ReplayGainPeakText(gain->peak));
    }
    if (tags.IsEmpty())
        return {};
    const QByteArray name = QFile::encodeName(path);
    // Declared outside the switch so that it outlives the TagLib file of each branch: the mode is
    // put back only after that file is closed.
    const WritableForAWhile writable(path);
    // Stays false when the file is not valid, has no comment to fill or cannot be saved; all three
    // end in the one failure below the switch.
    bool saved = false;
    switch (conversion) {
    case Conversion::ToFlac: {
        TagLib::FLAC::File file(name.constData(), false);
        if (!file.isValid())
            break;
        // The argument true creates the comment when the file has none, so the pointer can be used
        // unchecked.
        file.xiphComment(true)->setProperties(CommentProperties(tags));
        for (const CarriedPicture& picture : tags.PicturesToWrite())
            file.addPicture(FlacPicture(picture).release());  // a PICTURE block; the file owns it
        saved = file.save();
        break;
    }
    case Conversion::ToOgg: {
        TagLib::Ogg::Vorbis::File file(name.constData(), false);
        if (file.isValid() && file.tag()) {
            FillComment(*file.tag(), tags);
            saved = file.save();
        }
        break;
    }
    case Conversion::ToOpus: {
        TagLib::Ogg::Opus::File file(name.constData(), false);
        if (file.isValid() && file.tag()) {
            FillComment(*file.tag(), tags);
            saved = file.save();
        }
        break;
    }
    case Conversion::ToWav: {
        TagLib::RIFF::WAV::File file(name.constData(), false);
        if (!file.isValid())
            break;
        // The texts go into both the ID3v2 tag and the INFO list, the pictures into the ID3v2 tag
        // alone.
        PutProperties(*file.ID3v2Tag(), tags.properties);
        PutInfoFields(*file.InfoTag(), tags.properties);
        AddId3v2Pictures(*file.ID3v2Tag(), tags);
        saved = file.save();
        break;
    }
    case Conversion::ToMp3: return Result<void>::Failed(QStringLiteral("MP3 tags go in front of the audio"));
    }
    if (!saved)
        return Result<void>::Failed(QStringLiteral("its tags cannot be written"));
    // The library does not say when a write fails (a full disk cuts the file short, or leaves
    // the tags half written): what it wrote is read back before the file can stand for its source.
    const CarriedTags written = ReadCarriedTags(path);
    // Compares the cover, the number of pictures and whether there are texts at all, not the texts
    // one by one: a track number of "3/12", for one, was written as two fields in a Vorbis
    // comment.
    if (written.cover != tags.cover || written.pictures.size() != tags.PicturesToWrite().size()
        || written.properties.isEmpty() != tags.properties.isEmpty())
        return Result<void>::Failed(QStringLiteral("its tags were not written whole (is the disk full?)"));
    return {};
}

Result<bool> WriteAlbumGainInto(const QString& path, const ReplayGainValue& album)
{
    const QByteArray name = QFile::encodeName(path);
    // addField replaces a field of the same name by default, so a repeated call leaves one album
    // value, and the track gains and other fields stay.
    const auto gainOf = [&album](TagLib::Ogg::XiphComment& comment, bool opus) {
        if (opus) {
            comment.addField("R128_ALBUM_GAIN", ToTagString(R128GainText(album.gain)));
            return;
        }
        comment.addField("REPLAYGAIN_ALBUM_GAIN", ToTagString(ReplayGainText(album.gain)));
        comment.addField("REPLAYGAIN_ALBUM_PEAK", ToTagString(ReplayGainPeakText(album.peak)));
    };
    const platform::SourceType type = platform::SniffSourceType(path);
    if (type != platform::SourceType::Flac && type != platform::SourceType::OggVorbis
        && type != platform::SourceType::Opus)
        return false;  // an MP3, whose tag is rewritten through its own descriptor
    // Made only once the type is known to be one of the three, so a file answered with false keeps
    // its mode throughout.
    const WritableForAWhile writable(path);
    bool saved = false;
    switch (type) {
    case platform::SourceType::Flac: {
        TagLib::FLAC::File file(name.constData(), false);
        if (file.isValid()) {
            gainOf(*file.xiphComment(true), false);
            saved = file.save();
        }
        break;
    }
    case platform::SourceType::OggVorbis: {
        TagLib::Ogg::Vorbis::File file(name.constData(), false);
        if (file.isValid() && file.tag()) {
            gainOf(*file.tag(), false);
            saved = file.save();
        }
        break;
    }
    case platform::SourceType::Opus: {
        TagLib::Ogg::Opus::File file(name.constData(), false);
        if (file.isValid() && file.tag()) {
            gainOf(*file.tag(), true);
            saved = file.save();
        }
        break;
    }
    // Not reached after the type check above; it covers the enumerators the switch does not name.
    default: return false;
    }
    if (!saved)
        return Result<bool>::Failed(QStringLiteral("its tags cannot be written"));
    return true;
}
