#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/tags/id3v2_render.h"
#include "core/tags/tag_mapping.h"

#include <vector>

namespace TagLib::ID3v2 {
class Tag;
}

/// A picture a file carries, with what it shows.
struct CarriedPicture {
    QByteArray data;
    QString mime;
    int type = 3;  // as ID3v2 and FLAC number them: 3 the front cover, 4 the back cover, 0 other
    QString description;
    // As a FLAC PICTURE block states them (pixels, bits a pixel, colours of an indexed image);
    // 0 where the source does not say.
    int width = 0;
    int height = 0;
    int depth = 0;
    int colors = 0;

    bool operator==(const CarriedPicture&) const = default;
};

/// The tags a converted file takes from its source: every text tag under TagLib's property names
/// (see tag_mapping.h) and the cover. Read on the worker from the source; a run may change values
/// (measured ReplayGain, say) before it writes them into the target.
struct CarriedTags {
    TagProperties properties;  // e.g. properties["REPLAYGAIN_TRACK_GAIN"] = {"-6.20 dB"}
    QByteArray cover;          // the front cover (else the first picture), as stored
    QString coverMime;
    /// Every picture of the source in its order, the cover among them; when empty, the cover
    /// alone is written (as the front cover).
    std::vector<CarriedPicture> pictures;

    /// The values of a property joined as most players show several ("A / B"); empty without it.
    QString Text(const QString& key) const;
    /// Replaces a property's values with one; an empty value removes the property.
    void SetText(const QString& key, const QString& value);
    /// The pictures a written file takes: every one carried, in its order, or the cover alone
    /// (as the front cover) where none is listed.
    std::vector<CarriedPicture> PicturesToWrite() const;
    /// Any text property (the pictures left out).
    bool HasText() const;
    bool IsEmpty() const;
};

/// The tags of an MP3 (ID3v2, filled in from ID3v1), WAV (id3 chunk, filled in from LIST/INFO),
/// AIFF (ID3), FLAC or Ogg (Vorbis comments and pictures) file; a FLAC file TagLib refuses
/// through libFLAC. Empty when it has none or cannot be read, and the log says when it cannot.
/// Frames or tags dropped before TagLib could parse them (see id3v2_prescan) are logged, and
/// told in dropped when it is given, each in the user's words without the file's name.
CarriedTags ReadCarriedTags(const QString& path, QStringList* dropped = nullptr);

/// What the scan before TagLib drops from a file's ID3v2 tags; empty when TagLib may read the
/// file as it is. Whoever hands the file to TagLib whole (to rewrite its tags) leaves its ID3v2
/// tag alone when this is not empty.
QStringList DroppedFromTags(const QString& path);

/// An ID3v2 tag of the version for the front of an MP3, every picture with its type and
/// description; empty for empty tags.
QByteArray Id3v2TagBytes(const CarriedTags& tags, Id3v2Version version = Id3v2Version::V24);
/// Adds every picture to an ID3v2 tag (APIC frames), with its type and description.
void AddId3v2Pictures(TagLib::ID3v2::Tag& tag, const CarriedTags& tags);
/// The 128-byte ID3v1.1 tag for the end of an MP3, as far as the fields hold (the tag editor's
/// own rules); empty when there is no text to put in it.
QByteArray Id3v1TagBytes(const CarriedTags& tags);
/// A "LIST"/"INFO" chunk with the fields INFO has and an "id3 " chunk with every tag (each padded
/// to an even size) to follow a WAV file's data chunk; empty for empty tags.
QByteArray WavTagChunks(const CarriedTags& tags, Id3v2Version version = Id3v2Version::V24);
