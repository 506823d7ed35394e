#pragma once

#include <QString>

#include <optional>

// An MP3's ID3v2 tag as far as the ID3v1 editor is concerned: players show the ID3v2 tag when a
// file has both, so an edit of the ID3v1 fields is carried into it too.

/// The fields of an ID3v2 tag that the ID3v1 tag also holds, and a few more worth showing.
struct ID3V2Fields {
    int version = 4;  // the tag's major version: 2, 3 or 4
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    QString year;   // the recording date as stored ("2024" or "2024-05-01")
    QString track;  // "3" or "3/12"
    QString genre;
    QString comment;
    int pictures = 0;
};

/// The file's ID3v2 tag, or nothing when it has none.
std::optional<ID3V2Fields> ReadID3V2(const QString& path);

/// Fields to bring into step; those left empty (nullopt) keep what the tag holds.
struct ID3V2Changes {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> year;
    std::optional<QString> comment;
    std::optional<QString> genre;
    std::optional<int> track;  // its total ("/12") is kept; 0 removes the number

    bool IsEmpty() const;
};

namespace TagLib::ID3v2 {
class Tag;
}

/// Makes the changes in a tag read from a file, keeping every other frame and picture (the
/// file is written by WriteTags, tag_writer.h).
void ApplyID3V2Changes(TagLib::ID3v2::Tag& tag, const ID3V2Changes& changes);
