// Tag names between Vorbis comments, ID3v2 and RIFF INFO: TagLib's property table, and the few
// conventions it lacks.
#include "core/tags/tag_mapping.h"

#include "core/tags/taglib_text.h"

#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

#include <array>
#include <mutex>
#include <utility>

namespace {

// TXXX descriptions as taggers write them; TagLib writes its own in upper case ("MUSICBRAINZ
// ALBUM ID") and knows some of them not at all.
struct TxxxName {
    const char* key;
    const char* description;
};
// Read in both directions: CanonicalKey turns a description into its key, and PutProperties turns
// a key back into the description. A new row therefore changes reading and writing at once, and
// the array's stated size must grow with it.
constexpr std::array<TxxxName, 17> kTxxxNames{{
    {"MUSICBRAINZ_ALBUMID", "MusicBrainz Album Id"},
    {"MUSICBRAINZ_ARTISTID", "MusicBrainz Artist Id"},
    {"MUSICBRAINZ_ALBUMARTISTID", "MusicBrainz Album Artist Id"},
    {"MUSICBRAINZ_RELEASEGROUPID", "MusicBrainz Release Group Id"},
    {"MUSICBRAINZ_RELEASETRACKID", "MusicBrainz Release Track Id"},
    {"MUSICBRAINZ_WORKID", "MusicBrainz Work Id"},
    {"MUSICBRAINZ_DISCID", "MusicBrainz Disc Id"},
    {"MUSICBRAINZ_TRMID", "MusicBrainz TRM Id"},
    {"MUSICBRAINZ_ORIGINALALBUMID", "MusicBrainz Original Album Id"},
    {"MUSICBRAINZ_ORIGINALARTISTID", "MusicBrainz Original Artist Id"},
    {"MUSICBRAINZ_TRACKID", "MusicBrainz Track Id"},  // only ever read: TagLib writes UFID
    {"RELEASECOUNTRY", "MusicBrainz Album Release Country"},
    {"RELEASESTATUS", "MusicBrainz Album Status"},
    {"RELEASETYPE", "MusicBrainz Album Type"},
    {"ACOUSTID_ID", "Acoustid Id"},
    {"ACOUSTID_FINGERPRINT", "Acoustid Fingerprint"},
    {"MUSICIP_PUID", "MusicIP PUID"},
}};

// Other spellings of a name in Vorbis comments and TXXX frames.
constexpr std::array<std::pair<const char*, const char*>, 5> kAliases{{
    {"ALBUM ARTIST", "ALBUMARTIST"},
    {"UNSYNCEDLYRICS", "LYRICS"},
    {"TOTALTRACKS", "TRACKTOTAL"},
    {"TOTALDISCS", "DISCTOTAL"},
    {"ORGANIZATION", "LABEL"},
}};

// The INFO fields with a common name.
constexpr std::array<std::pair<const char*, const char*>, 10> kInfoFields{{
    {"INAM", "TITLE"},
    {"IART", "ARTIST"},
    {"IPRD", "ALBUM"},
    {"ICRD", "DATE"},
    {"IGNR", "GENRE"},
    {"ICMT", "COMMENT"},
    {"ITRK", "TRACKNUMBER"},
    {"ICOP", "COPYRIGHT"},
    {"ILNG", "LANGUAGE"},
    {"IENG", "ENGINEER"},
}};

// Tries the aliases first, then the TXXX descriptions, without regard to case, and falls back to
// the name in upper case. "TotalTracks" becomes TRACKTOTAL, "MusicBrainz Album Type" becomes
// RELEASETYPE, and "Mood" becomes MOOD. A name that is already a key comes back unchanged.
QString CanonicalKey(const QString& key)
{
    const QString upper = key.toUpper();
    for (const auto& [alias, name] : kAliases)
        if (upper == QLatin1String(alias))
            return QLatin1String(name);
    for (const TxxxName& name : kTxxxNames)
        if (upper == QString::fromLatin1(name.description).toUpper())
            return QLatin1String(name.key);
    return upper;
}

// Two spellings of one name can end up under the same key, often with the same text. Skipping
// values already there keeps such a text from showing twice, while different texts are kept in
// order.
void AddValues(QStringList& into, const QStringList& values)
{
    for (const QString& value : values)
        if (!into.contains(value))
            into.append(value);
}

// Vorbis comments count apart (TRACKNUMBER=3, TRACKTOTAL=12); ID3v2 and INFO say "3/12".
void JoinTotal(TagProperties& properties, const QString& number, const QString& total)
{
    const QStringList counts = properties.value(total);
    // operator[] creates an empty entry when the number is absent; the last step takes it out
    // again, so no key without values is left behind.
    QStringList& numbers = properties[number];
    // Joins only one plain number with one total: "3" and "12" become "3/12" and the separate
    // total goes. A number that already holds a slash, or several values on either side, leaves
    // both entries as they are.
    if (numbers.size() == 1 && !numbers.front().contains(u'/') && counts.size() == 1) {
        numbers.front() += u'/' + counts.front();
        properties.remove(total);
    }
    if (numbers.isEmpty())
        properties.remove(number);
}

}  // namespace

TagProperties PropertiesFrom(const TagLib::PropertyMap& map)
{
    TagProperties properties;
    for (const auto& [key, values] : map) {
        QStringList texts;
        for (const TagLib::String& value : values)
            if (const QString text = ToQString(value); !text.trimmed().isEmpty())
                texts.append(text);
        // Looking up the key only when there are texts avoids an empty entry, which AddMissing
        // would take for a key that is present.
        if (!texts.isEmpty())
            AddValues(properties[CanonicalKey(ToQString(key))], texts);
    }
    // The joins wait until the whole map is read, since number and total may come in either order
    // and under an alias such as TOTALTRACKS.
    JoinTotal(properties, QStringLiteral("TRACKNUMBER"), QStringLiteral("TRACKTOTAL"));
    JoinTotal(properties, QStringLiteral("DISCNUMBER"), QStringLiteral("DISCTOTAL"));
    return properties;
}

// Works by whole keys and does not merge values: with ARTIST = A in one and ARTIST = B, DATE =
// 1999 in the other, the result is ARTIST = A, DATE = 1999.
void AddMissing(TagProperties& into, const TagProperties& from)
{
    for (auto it = from.begin(); it != from.end(); ++it)
        if (!into.contains(it.key()))
            into.insert(it.key(), it.value());
}

TagLib::PropertyMap ToPropertyMap(const TagProperties& properties)
{
    TagLib::PropertyMap map;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        TagLib::StringList values;
        for (const QString& value : it.value())
            values.append(ToTagString(value));
        if (!values.isEmpty())
            map.insert(ToTagString(it.key()), values);
    }
    return map;
}

void PrepareTagLib()
{
    static std::once_flag prepared;
    // A thread that arrives while another is filling the tables waits here until they are done.
    std::call_once(prepared, [] { TagLib::ID3v2::TextIdentificationFrame::involvedPeopleMap(); });
}

void PutProperties(TagLib::ID3v2::Tag& tag, const TagProperties& properties)
{
    PrepareTagLib();
    tag.setProperties(ToPropertyMap(properties));  // what TagLib has no frame for it puts in TXXX frames
    for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!text)
            continue;
        // Matching through the canonical key finds TagLib's "MUSICBRAINZ ALBUM ID" as well as a
        // plain "RELEASECOUNTRY", so either gets its description from the table. Descriptions
        // without a row, such as "MOOD", stay as TagLib wrote them.
        const QString key = CanonicalKey(ToQString(text->description()));
        for (const TxxxName& name : kTxxxNames)
            if (key == QLatin1String(name.key))
                text->setDescription(name.description);
    }
}

TagProperties PropertiesFrom(const TagLib::RIFF::Info::Tag& info)
{
    TagProperties properties;
    const TagLib::RIFF::Info::FieldListMap fields = info.fieldListMap();
    for (const auto& [id, value] : fields) {
        const QString text = ToQString(value);
        if (text.trimmed().isEmpty())
            continue;
        // A field's id is four bytes without a closing zero, so its length is passed along. It
        // serves as the key unless the table has a common name for it.
        QString key = QString::fromLatin1(id.data(), qsizetype(id.size()));
        for (const auto& [field, name] : kInfoFields)
            if (id == TagLib::ByteVector(field))
                key = QLatin1String(name);
        properties.insert(key, {text});
    }
    // Some programs put the track number in IPRT ("part") instead.
    if (!properties.contains(QStringLiteral("TRACKNUMBER")) && properties.contains(QStringLiteral("IPRT")))
        properties.insert(QStringLiteral("TRACKNUMBER"), properties.take(QStringLiteral("IPRT")));
    return properties;
}

// Walks the field table rather than the properties, so names without a row are passed over. An
// INFO field holds one text, so the artists A and B are written as "A / B".
void PutInfoFields(TagLib::RIFF::Info::Tag& info, const TagProperties& properties)
{
    for (const auto& [field, name] : kInfoFields) {
        const QStringList values = properties.value(QLatin1String(name));
        if (!values.isEmpty())
            info.setFieldText(field, ToTagString(values.join(QStringLiteral(" / "))));
    }
}
