// Carrying tags from a source into its converted file, through TagLib.
#include "core/tags/tag_transfer.h"

#include "core/io/log.h"
#include "core/tags/prescanned_tag_file.h"
#include "core/tags/tag_mapping.h"
#include "core/tags/flac_tags.h"
#include "core/io/source_type.h"
#include "core/tags/id3v1.h"
#include "core/tags/taglib_text.h"

#include <QFile>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <utility>

namespace {

using TagLib::ByteVector;
using TagLib::PropertyMap;

// Copies the bytes, so the result stays valid after the TagLib file that held them is gone.
QByteArray ToBytes(const ByteVector& v)
{
    return QByteArray(v.data(), qsizetype(v.size()));
}

CarriedTags WithProperties(TagProperties properties)
{
    CarriedTags tags;
    tags.properties = std::move(properties);
    return tags;
}

// Which of the pictures is the cover: the front cover, else the first.
void ChooseCover(CarriedTags& tags)
{
    // Points into tags.pictures, which must not grow during the loop. A later picture wins only if
    // it is a front cover and the chosen one is not: types 4, 3, 3 give the second picture, types
    // 0, 4 the first.
    const CarriedPicture* chosen = nullptr;
    for (const CarriedPicture& picture : tags.pictures)
        if (!chosen || (picture.type == int(TagLib::FLAC::Picture::FrontCover)
                        && chosen->type != int(TagLib::FLAC::Picture::FrontCover)))
            chosen = &picture;
    if (chosen) {
        tags.cover = chosen->data;
        tags.coverMime = chosen->mime;
    }
}

// Every picture of an ID3v2 tag.
void TakePictures(const TagLib::ID3v2::Tag& tag, CarriedTags& tags)
{
    using Picture = TagLib::ID3v2::AttachedPictureFrame;
    // APIC frames state no pixel sizes or colours, so those fields keep their 0.
    for (const TagLib::ID3v2::Frame* frame : tag.frameList("APIC"))
        if (const auto* picture = dynamic_cast<const Picture*>(frame))
            tags.pictures.push_back({ToBytes(picture->picture()), ToQString(picture->mimeType()), int(picture->type()),
                                     ToQString(picture->description())});
    ChooseCover(tags);
}

// Every picture of a FLAC file or Vorbis comment (METADATA_BLOCK_PICTURE).
void TakePictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, CarriedTags& tags)
{
    for (const TagLib::FLAC::Picture* picture : pictures)
        tags.pictures.push_back({ToBytes(picture->data()), ToQString(picture->mimeType()), int(picture->type()),
                                 ToQString(picture->description()), picture->width(), picture->height(),
                                 picture->colorDepth(), picture->numColors()});
    ChooseCover(tags);
}

// A FLAC file TagLib refuses, through libFLAC's metadata interface.
CarriedTags FromFlacTags(const platform::FlacTags& flac)
{
    // Going through a property map gives these comments the same key names and joined totals as
    // those TagLib reads itself. A repeated name gathers its values in their order.
    PropertyMap map;
    for (const auto& [key, value] : flac.comments)
        map[ToTagString(key)].append(ToTagString(value));
    CarriedTags tags = WithProperties(PropertiesFrom(map));
    for (const platform::FlacTags::Picture& picture : flac.pictures)
        tags.pictures.push_back({picture.data, picture.mime, picture.type, picture.description, picture.width,
                                 picture.height, picture.depth, picture.colors});
    ChooseCover(tags);
    return tags;
}

CarriedTags FromId3v2(const TagLib::ID3v2::Tag& tag)
{
    CarriedTags tags = WithProperties(PropertiesFrom(tag.properties()));
    TakePictures(tag, tags);
    return tags;
}

// A file's main tag, filled in from its second one (an MP3's ID3v1 tag, a WAV's LIST/INFO).
CarriedTags FromBoth(const TagLib::ID3v2::Tag* main, const TagProperties& second)
{
    // Pictures come from the main tag alone; the second one adds only text, and only under keys
    // the main tag lacks.
    CarriedTags tags = main ? FromId3v2(*main) : CarriedTags{};
    AddMissing(tags.properties, second);
    return tags;
}

// Picks the tags by the file's concrete TagLib class. The has... tests matter because TagLib may
// hand out a tag object even when the file on disk holds no such tag. A kind of file matched by
// none of the branches gives empty tags.
CarriedTags ReadFile(TagLib::File* file)
{
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file))
        return FromBoth(mp3->hasID3v2Tag() ? mp3->ID3v2Tag() : nullptr,
                        mp3->hasID3v1Tag() ? PropertiesFrom(mp3->ID3v1Tag()->properties()) : TagProperties{});
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file))
        return FromBoth(wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr,
                        wav->hasInfoTag() ? PropertiesFrom(*wav->InfoTag()) : TagProperties{});
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
        return aiff->hasID3v2Tag() ? FromId3v2(*aiff->tag()) : CarriedTags{};
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        CarriedTags tags;
        if (flac->hasXiphComment())
            tags.properties = PropertiesFrom(flac->xiphComment()->properties());
        // The Vorbis comment goes first, so an ID3v2 tag in front of the FLAC data only fills
        // gaps. Pictures are taken from the FLAC blocks, not from that tag.
        if (flac->hasID3v2Tag())
            AddMissing(tags.properties, PropertiesFrom(flac->ID3v2Tag()->properties()));
        TakePictures(flac->pictureList(), tags);
        return tags;
    }
    // Ogg Vorbis and Opus: Vorbis comments with their pictures.
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) {
        CarriedTags tags = WithProperties(PropertiesFrom(xiph->properties()));
        TakePictures(xiph->pictureList(), tags);
        return tags;
    }
    return {};
}

}  // namespace

QString CarriedTags::Text(const QString& key) const
{
    return properties.value(key).join(QStringLiteral(" / "));
}

void CarriedTags::SetText(const QString& key, const QString& value)
{
    // Keys are stored in upper case, as the readers store them; a key in mixed case would
    // otherwise make a second entry beside the one it should replace.
    if (value.isEmpty())
        properties.remove(key.toUpper());
    else
        properties.insert(key.toUpper(), {value});
}

bool CarriedTags::HasText() const
{
    for (const QStringList& values : properties)
        for (const QString& value : values)
            if (!value.isEmpty())
                return true;
    return false;
}

// Uses cover and coverMime only when the list is empty, so changing the cover alone has no effect
// on what is written while pictures are listed.
std::vector<CarriedPicture> CarriedTags::PicturesToWrite() const
{
    if (!pictures.empty() || cover.isEmpty())
        return pictures;
    return {{cover, coverMime, int(TagLib::ID3v2::AttachedPictureFrame::FrontCover), {}}};
}

bool CarriedTags::IsEmpty() const
{
    return !HasText() && cover.isEmpty() && pictures.empty();
}

CarriedTags ReadCarriedTags(const QString& path, QStringList* dropped)
{
    PrepareTagLib();
    // TagLib reads the file with its ID3v2 tags scanned first (and declared first: it outlives
    // the reference).
    PrescannedTagFile stream(path);
    // The scan has already run in the constructor, so what it dropped is reported even if TagLib
    // then refuses the file.
    for (const QString& what : stream.Dropped()) {
        WriteLogStrings("Dropped from the tags of %s: %s", path, what);
        if (dropped)
            *dropped << what;
    }
    // false skips the audio properties, as only the tags are wanted. The reference reads through
    // the stream but does not own it.
    TagLib::FileRef ref(&stream, false);
    if (!ref.isNull() && ref.file()->isValid())
        return ReadFile(ref.file());
    // TagLib refuses some FLAC files the FLAC tools accept (a metadata block of a type it does
    // not know); libFLAC reads their tags.
    QString why = QStringLiteral("TagLib does not take the file");
    if (const platform::SourceType type = platform::SniffSourceType(path);
        type == platform::SourceType::Flac || type == platform::SourceType::OggFlac) {
        // The fallback opens the file by its path, not through the scanned stream, and takes
        // Vorbis comments and pictures only.
        const auto flac = platform::ReadFlacTags(path, type == platform::SourceType::OggFlac);
        if (flac)
            return FromFlacTags(*flac);
        // For a FLAC file the log then gives libFLAC's reason instead of the general one.
        why = flac.Reason();
    }
    WriteLogStrings("The tags of %s cannot be read: %s", path, why);
    return {};
}

QStringList DroppedFromTags(const QString& path)
{
    return PrescannedTagFile(path).Dropped();
}

void AddId3v2Pictures(TagLib::ID3v2::Tag& tag, const CarriedTags& tags)
{
    for (const CarriedPicture& carried : tags.PicturesToWrite()) {
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;  // the tag owns its frames
        // APIC numbers its types in one byte up to 20 (a publisher's logo); FLAC allows any.
        const bool known = carried.type >= 0 && carried.type <= int(TagLib::ID3v2::AttachedPictureFrame::PublisherLogo);
        picture->setType(known ? TagLib::ID3v2::AttachedPictureFrame::Type(carried.type)
                               : TagLib::ID3v2::AttachedPictureFrame::Other);
        // An empty MIME type is written as image/jpeg, without a look at the data.
        picture->setMimeType(ToTagString(carried.mime.isEmpty() ? QStringLiteral("image/jpeg") : carried.mime));
        const TagLib::String description = ToTagString(carried.description);
        picture->setDescription(description);
        // A description beyond Latin-1 needs a wider encoding than the frame's default.
        if (!description.isLatin1())
            picture->setTextEncoding(TagLib::String::UTF16);
        picture->setPicture(ByteVector(carried.data.constData(), unsigned(carried.data.size())));
        tag.addFrame(picture);
    }
}

QByteArray Id3v2TagBytes(const CarriedTags& tags, Id3v2Version version)
{
    if (tags.IsEmpty())
        return {};
    // The tag owns its frames and frees them on return, so it is rendered to bytes before it goes
    // out of scope.
    TagLib::ID3v2::Tag tag;
    PutProperties(tag, tags.properties);
    AddId3v2Pictures(tag, tags);
    return RenderTag(tag, version);
}

QByteArray Id3v1TagBytes(const CarriedTags& tags)
{
    // ID3v1 has room for a four-character year and a bare track number: "2004-05-06" is cut to
    // "2004", and "3/12" gives 3. A track text that is no number gives 0, which counts as no track
    // below.
    ID3V1Texts texts{tags.Text(QStringLiteral("TITLE")),
                     tags.Text(QStringLiteral("ARTIST")),
                     tags.Text(QStringLiteral("ALBUM")),
                     tags.Text(QStringLiteral("DATE")).left(4),
                     tags.Text(QStringLiteral("COMMENT")),
                     tags.Text(QStringLiteral("TRACKNUMBER")).section(u'/', 0, 0).toInt()};
    const QString genreName = tags.Text(QStringLiteral("GENRE"));
    // A cover or tags of other names alone have no place in it.
    if (texts.title.isEmpty() && texts.artist.isEmpty() && texts.album.isEmpty() && texts.year.isEmpty()
        && texts.comment.isEmpty() && texts.track == 0 && genreName.isEmpty())
        return {};
    // A negative index means the name is not in the genre list; the other fields are still
    // written, with kNoGenre in its place.
    const int genre = GenreIndex(genreName);
    Id3v1Fields fields;
    PutTexts(fields, texts, genre >= 0 ? genre : kNoGenre);
    return TagBlock(fields);
}

QByteArray WavTagChunks(const CarriedTags& tags, Id3v2Version version)
{
    if (tags.IsEmpty())
        return {};
    // Builds one RIFF chunk from a four-letter id, the body's size and the body. id must have at
    // least four characters, as exactly four are copied.
    auto chunk = [](const char* id, const QByteArray& body) {
        QByteArray out(id, 4);
        const auto size = uint32_t(body.size());
        // RIFF sizes are little-endian, lowest byte first: 300 is written as 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            out.append(char(size >> (8 * i)));
        out.append(body);
        // The padding byte is not counted in the size: a body of 5 bytes states 5 but takes 4 + 4
        // + 5 + 1 = 14 bytes in all.
        if (body.size() % 2 != 0)
            out.append('\0');  // RIFF chunks start at even offsets
        return out;
    };
    TagLib::RIFF::Info::Tag info;
    PutInfoFields(info, tags.properties);
    QByteArray out;
    const ByteVector infoBody = info.render();  // "INFO" and its fields, empty without any
    if (!infoBody.isEmpty())
        out += chunk("LIST", ToBytes(infoBody));
    // Follows even without a LIST chunk: tags with only a cover, or only names INFO has no field
    // for, are carried here alone.
    out += chunk("id3 ", Id3v2TagBytes(tags, version));
    return out;
}
