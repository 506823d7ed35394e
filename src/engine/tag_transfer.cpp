// Carrying tags from a source into its converted file, through TagLib.
#include "engine/tag_transfer.h"

#include "engine/log.h"
#include "platform/flac_tags.h"
#include "platform/source_type.h"
#include "tageditor/id3v1.h"
#include "tageditor/taglib_text.h"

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

#include <array>
#include <functional>

namespace {

using TagLib::ByteVector;
using TagLib::PropertyMap;

QByteArray ToBytes(const ByteVector& v)
{
    // Copies the bytes, so the result stays valid after the TagLib file that held them is gone.
    return QByteArray(v.data(), qsizetype(v.size()));
}

struct TextField {
    const char* property;  // TagLib's common name
    QString CarriedTags::*member;
};
// This table drives reading by property, HasText and the ID3v2 output. The INFO and ID3v1 code
// names its fields by hand, so a new row here does not reach those.
constexpr std::array<TextField, 9> kTextFields{{
    {"TITLE", &CarriedTags::title},
    {"ARTIST", &CarriedTags::artist},
    {"ALBUM", &CarriedTags::album},
    {"ALBUMARTIST", &CarriedTags::albumArtist},
    {"DATE", &CarriedTags::date},
    {"TRACKNUMBER", &CarriedTags::track},
    {"DISCNUMBER", &CarriedTags::disc},
    {"GENRE", &CarriedTags::genre},
    {"COMMENT", &CarriedTags::comment},
}};

// Several values of one field (two artists) are joined as most players show them.
QString FirstOrJoined(const PropertyMap& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty())
        return {};
    // Two ARTIST values "A" and "B" come out as the single text "A / B", and are written to the
    // target as one value.
    return ToQString(it->second.toString(" / "));
}

CarriedTags FromProperties(const PropertyMap& map)
{
    CarriedTags tags;
    for (const TextField& field : kTextFields)
        tags.*field.member = FirstOrJoined(map, field.property).trimmed();
    // Vorbis comments keep the totals apart: TRACKNUMBER=3, TRACKTOTAL=12.
    for (const auto& [total, member] :
         {std::pair{"TRACKTOTAL", &CarriedTags::track}, std::pair{"DISCTOTAL", &CarriedTags::disc}}) {
        // The total is added only to a number that has none yet: "3" with a total of "12" becomes
        // "3/12", while "3/12" stays as it is and a total without a number is dropped.
        const QString count = FirstOrJoined(map, total).trimmed();
        if (!(tags.*member).isEmpty() && !(tags.*member).contains(u'/') && !count.isEmpty())
            tags.*member += u'/' + count;
    }
    // A second spelling of the key, looked up only when ALBUMARTIST gave nothing but blanks.
    if (tags.albumArtist.isEmpty())
        tags.albumArtist = FirstOrJoined(map, "ALBUM ARTIST").trimmed();
    return tags;
}

// The front cover of an ID3v2 tag, else its first picture.
void TakeCover(const TagLib::ID3v2::Tag& tag, CarriedTags& tags)
{
    using Picture = TagLib::ID3v2::AttachedPictureFrame;
    const Picture* chosen = nullptr;
    for (const TagLib::ID3v2::Frame* frame : tag.frameList("APIC")) {
        // A frame filed under APIC need not be of the picture class; the cast then gives null and
        // the frame is passed over.
        const auto* picture = dynamic_cast<const Picture*>(frame);
        // The first picture is taken whatever its type, and after that only a front cover replaces
        // it: of back, artist, front the third is chosen, of back, artist the first.
        if (picture && (!chosen || picture->type() == Picture::FrontCover))
            chosen = picture;
        if (chosen && chosen->type() == Picture::FrontCover)
            break;
    }
    if (chosen) {
        tags.cover = ToBytes(chosen->picture());
        tags.coverMime = ToQString(chosen->mimeType());
    }
}

// Which of count pictures is the cover: the front cover, else the first; -1 for none.
int CoverIndex(int count, const std::function<bool(int)>& isFront)
{
    for (int i = 0; i < count; ++i)
        if (isFront(i))
            return i;
    // With no pictures the result is -1, which callers must test before they index their list.
    return count > 0 ? 0 : -1;
}

void TakeCover(const TagLib::List<TagLib::FLAC::Picture*>& pictures, CarriedTags& tags)
{
    const int chosen = CoverIndex(int(pictures.size()), [&](int i) {
        return pictures[unsigned(i)]->type() == TagLib::FLAC::Picture::FrontCover;
    });
    if (chosen >= 0) {
        tags.cover = ToBytes(pictures[unsigned(chosen)]->data());
        tags.coverMime = ToQString(pictures[unsigned(chosen)]->mimeType());
    }
}

// A FLAC file TagLib refuses, through libFLAC's metadata interface.
CarriedTags FromFlacTags(const platform::FlacTags& flac)
{
    PropertyMap map;
    // Appending keeps repeated keys, so two ARTIST comments become two values of one entry and are
    // joined later like those TagLib reads itself.
    for (const auto& [key, value] : flac.comments)
        map[ToTagString(key)].append(ToTagString(value));
    CarriedTags tags = FromProperties(map);
    const int chosen = CoverIndex(int(flac.pictures.size()), [&](int i) {
        // FLAC picture blocks number their types the same way in both libraries, so the plain
        // number can be compared with TagLib's constant.
        return flac.pictures[size_t(i)].type == int(TagLib::FLAC::Picture::FrontCover);
    });
    if (chosen >= 0) {
        tags.cover = flac.pictures[size_t(chosen)].data;
        tags.coverMime = flac.pictures[size_t(chosen)].mime;
    }
    return tags;
}

CarriedTags FromId3v2(const TagLib::ID3v2::Tag& tag)
{
    CarriedTags tags = FromProperties(tag.properties());
    TakeCover(tag, tags);
    return tags;
}

// Album artist, disc and cover stay empty, as no INFO field is read for them. The track is looked
// for under ITRK first and under IPRT only when that is empty.
CarriedTags FromInfo(const TagLib::RIFF::Info::Tag& info)
{
    CarriedTags tags;
    tags.title = ToQString(info.fieldText("INAM"));
    tags.artist = ToQString(info.fieldText("IART"));
    tags.album = ToQString(info.fieldText("IPRD"));
    tags.date = ToQString(info.fieldText("ICRD"));
    tags.genre = ToQString(info.fieldText("IGNR"));
    tags.comment = ToQString(info.fieldText("ICMT"));
    tags.track = ToQString(info.fieldText("ITRK"));
    if (tags.track.isEmpty())
        tags.track = ToQString(info.fieldText("IPRT"));
    return tags;
}

CarriedTags FromId3v1(const TagLib::ID3v1::Tag& tag)
{
    CarriedTags tags;
    tags.title = ToQString(tag.title()).trimmed();
    tags.artist = ToQString(tag.artist()).trimmed();
    tags.album = ToQString(tag.album()).trimmed();
    tags.comment = ToQString(tag.comment()).trimmed();
    tags.genre = ToQString(tag.genre()).trimmed();
    // ID3v1 numbers come back as 0 when they are not set; the text then stays empty instead of
    // becoming "0".
    if (tag.year() > 0)
        tags.date = QString::number(tag.year());
    if (tag.track() > 0)
        tags.track = QString::number(tag.track());
    return tags;
}

CarriedTags ReadFile(TagLib::File* file)
{
    // One tag is chosen whole and never mixed with another: an MP3 whose ID3v2 tag has no title
    // does not get the title of its ID3v1 tag. The has... tests come first because they ask
    // whether the file itself carries the tag.
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file)) {
        if (mp3->hasID3v2Tag())
            return FromId3v2(*mp3->ID3v2Tag());
        if (mp3->hasID3v1Tag())
            return FromId3v1(*mp3->ID3v1Tag());
        return {};
    }
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        if (wav->hasID3v2Tag())
            return FromId3v2(*wav->ID3v2Tag());
        if (wav->hasInfoTag())
            return FromInfo(*wav->InfoTag());
        return {};
    }
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
        return aiff->hasID3v2Tag() ? FromId3v2(*aiff->tag()) : CarriedTags{};
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        // Only the text falls back to an ID3v2 tag. The cover is taken from the FLAC picture
        // blocks in either case.
        CarriedTags tags = flac->hasXiphComment() ? FromProperties(flac->xiphComment()->properties())
                           : flac->hasID3v2Tag()  ? FromProperties(flac->ID3v2Tag()->properties())
                                                  : CarriedTags{};
        TakeCover(flac->pictureList(), tags);
        return tags;
    }
    // Ogg Vorbis and Opus: Vorbis comments with their pictures.
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) {
        CarriedTags tags = FromProperties(xiph->properties());
        TakeCover(xiph->pictureList(), tags);
        return tags;
    }
    return {};
}

}  // namespace

bool CarriedTags::HasText() const
{
    for (const TextField& field : kTextFields)
        if (!(this->*field.member).isEmpty())
            return true;
    return false;
}

bool CarriedTags::IsEmpty() const
{
    return !HasText() && cover.isEmpty();
}

CarriedTags ReadCarriedTags(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // false skips the audio properties, as only tags are wanted. The file belongs to ref, so
    // ReadFile returns copies and keeps no pointer into it.
    TagLib::FileRef ref(name.constData(), false);
    if (!ref.isNull() && ref.file()->isValid())
        return ReadFile(ref.file());
    // TagLib refuses some FLAC files the FLAC tools accept (a metadata block of a type it does
    // not know); libFLAC reads their tags.
    QString why = QStringLiteral("TagLib does not take the file");
    // Only FLAC, bare or inside Ogg, gets this second try; a file of another type is logged with
    // the general reason set above.
    if (const platform::SourceType type = platform::SniffSourceType(path);
        type == platform::SourceType::Flac || type == platform::SourceType::OggFlac) {
        if (const auto flac = platform::ReadFlacTags(path, type == platform::SourceType::OggFlac, why))
            return FromFlacTags(*flac);
    }
    WriteLogStrings("The tags of %s cannot be read: %s", path, why);
    return {};
}

QByteArray Id3v2TagBytes(const CarriedTags& tags)
{
    if (tags.IsEmpty())
        return {};
    TagLib::ID3v2::Tag tag;
    PropertyMap map;
    // Empty fields are left out of the map, so no empty frames are made for them.
    for (const TextField& field : kTextFields)
        if (!(tags.*field.member).isEmpty())
            map.insert(field.property, TagLib::StringList(ToTagString(tags.*field.member)));
    tag.setProperties(map);
    if (!tags.cover.isEmpty()) {
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;  // the tag owns its frames
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        // A cover that came without a type is labelled JPEG; its bytes are not looked at.
        picture->setMimeType(
            ToTagString(tags.coverMime.isEmpty() ? QStringLiteral("image/jpeg") : tags.coverMime));
        picture->setPicture(ByteVector(tags.cover.constData(), unsigned(tags.cover.size())));
        tag.addFrame(picture);
    }
    return ToBytes(tag.render(TagLib::ID3v2::v4));
}

QByteArray Id3v1TagBytes(const CarriedTags& tags)
{
    if (!tags.HasText())
        return {};  // a cover alone has no place in it
    // The fields are cut down to what ID3v1 can hold: the date "2004-05-17" gives "2004" and the
    // track "3/12" gives 3. A track that is no number gives 0.
    ID3V1Texts texts{tags.title,        tags.artist,  tags.album,
                     tags.date.left(4), tags.comment, tags.track.section(u'/', 0, 0).toInt()};
    // A genre text that GenreIndex does not find gives a negative index, which is stored as
    // kNoGenre.
    const int genre = GenreIndex(tags.genre);
    CID3V1Fields fields;
    PutTexts(fields, texts, genre >= 0 ? genre : kNoGenre);
    return TagBlock(fields);
}

QByteArray WavTagChunks(const CarriedTags& tags)
{
    if (tags.IsEmpty())
        return {};
    // A chunk is its four-character id, the body size as 4 little-endian bytes, and the body. The
    // size leaves out the padding: a body of 5 bytes is written as 05 00 00 00, the 5 bytes and
    // one zero, 14 bytes in all.
    auto chunk = [](const char* id, const QByteArray& body) {
        QByteArray out(id, 4);
        const auto size = uint32_t(body.size());
        for (int i = 0; i < 4; ++i)
            out.append(char(size >> (8 * i)));
        out.append(body);
        if (body.size() % 2 != 0)
            out.append('\0');  // RIFF chunks start at even offsets
        return out;
    };
    TagLib::RIFF::Info::Tag info;
    // Album artist, disc and cover are not in this list and travel in the "id3 " chunk alone.
    const std::pair<const char*, const QString*> fields[] = {
        {"INAM", &tags.title}, {"IART", &tags.artist},  {"IPRD", &tags.album}, {"ICRD", &tags.date},
        {"IGNR", &tags.genre}, {"ICMT", &tags.comment}, {"ITRK", &tags.track},
    };
    for (const auto& [id, text] : fields)
        if (!text->isEmpty())
            info.setFieldText(id, ToTagString(*text));
    QByteArray out;
    const ByteVector infoBody = info.render();  // "INFO" and its fields, empty without any
    if (!infoBody.isEmpty())
        out += chunk("LIST", ToBytes(infoBody));
    // Written whenever there is a tag at all, so a cover without text gives this chunk and no
    // LIST. ReadFile prefers it to the INFO fields when such a WAV is itself a source.
    out += chunk("id3 ", Id3v2TagBytes(tags));
    return out;
}
