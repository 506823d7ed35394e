#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace TagLib {
class PropertyMap;
namespace ID3v2 {
class Tag;
}
namespace RIFF::Info {
class Tag;
}
}  // namespace TagLib

/// Text tags under TagLib's property names, keys in upper case: TITLE, TRACKNUMBER ("3/12"),
/// ALBUMARTIST, MUSICBRAINZ_TRACKID, REPLAYGAIN_TRACK_GAIN, LYRICS, and a source's own names
/// (MOOD, SOMETHING) as they come. TagLib's table decides where each goes; the functions below
/// add only what that table lacks.
using TagProperties = QMap<QString, QStringList>;

/// A tag's property map in that form: a Vorbis "ALBUM ARTIST" as ALBUMARTIST, a TXXX "MusicBrainz
/// Disc Id" as MUSICBRAINZ_DISCID, TRACKTOTAL and DISCTOTAL joined to their numbers, empty values
/// left out.
TagProperties PropertiesFrom(const TagLib::PropertyMap& map);

/// The properties as TagLib's map, for a tag that takes them as they are (a Vorbis comment).
TagLib::PropertyMap ToPropertyMap(const TagProperties& properties);

/// Adds the keys `from` has and `into` lacks: a file's second tag fills in, never overrides.
void AddMissing(TagProperties& into, const TagProperties& from);

/// Puts every property into an ID3v2 tag through TagLib's table: names it knows become their
/// frames (UFID for the recording's MusicBrainz id, TPE2, TPOS, USLT, TCMP, TSOP …), others TXXX
/// frames, described as the common ID3 convention describes them ("MusicBrainz Album Id",
/// "REPLAYGAIN_TRACK_GAIN", "MOOD").
void PutProperties(TagLib::ID3v2::Tag& tag, const TagProperties& properties);

/// Fills TagLib's lazily made tables once, before any worker reads or writes a tag: TagLib fills
/// them on first use without a lock, and two workers at once corrupted them. Cheap after the
/// first call; every path into TagLib's property maps calls it.
void PrepareTagLib();

/// The fields of a RIFF INFO list as properties (fields without a common name under their own
/// four letters), and the properties INFO has a field for back into one.
TagProperties PropertiesFrom(const TagLib::RIFF::Info::Tag& info);
void PutInfoFields(TagLib::RIFF::Info::Tag& info, const TagProperties& properties);
