#pragma once

#include "core/base/result.h"

#include <QString>
#include <QStringList>

#include <cstdint>

/// The genre byte of a tag without a genre.
constexpr uint8_t kNoGenre = 255;

/// The 125-byte body of an ID3v1 tag (the 128-byte block at a file's end that starts "TAG").
struct Id3v1Fields {
    char title[30];
    char artist[30];
    char album[30];
    char year[4];
    char comment[30];
    int8_t genre;

    Id3v1Fields() { ClearFields(); }
    /// Empty texts and no genre (kNoGenre).
    void ClearFields();
};
static_assert(sizeof(Id3v1Fields) == 125);

/// The texts of a tag as the editor shows them.
struct ID3V1Texts {
    QString title;
    QString artist;
    QString album;
    QString year;
    QString comment;
    int track = 0;  // ID3v1.1: 1 to 255 takes the comment's last two bytes; 0 is none
};

/// The 126 genre names by index, as stored in the genre byte.
const QStringList& GenreNames();

/// A genre's number by its name (exactly, else ignoring case and spaces around it); -1 when
/// it has none.
int GenreIndex(const QString& name);

/// The text of a field up to its first zero byte, from Windows-1252.
QString FieldText(const char* field, int width);
ID3V1Texts TextsOf(const Id3v1Fields& fields);
/// Puts the texts (Windows-1252, '?' for what it cannot hold, cut at each field's width; the
/// comment at 28 bytes when there is a track) and the genre byte into the fields.
void PutTexts(Id3v1Fields& fields, const ID3V1Texts& texts, int genre);
/// The 128 bytes of a tag: "TAG" and the fields.
QByteArray TagBlock(const Id3v1Fields& fields);

/// Fills fields from the file's tag; without a tag they stay as they are. The reason when the
/// file cannot be opened or read or is shorter than 128 bytes.
Result<void> ReadID3V1(Id3v1Fields& fields, const QString& path);
