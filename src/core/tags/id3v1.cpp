/*
 * Converts between the 128-byte ID3v1 block at a file's end and Unicode texts. For reading,
 * ReadID3V1 fills the raw fields from the file and TextsOf decodes them; for writing, PutTexts
 * encodes texts into the fields and TagBlock puts the "TAG" mark in front, leaving the file itself
 * to the caller. GenreNames and GenreIndex translate between a genre's number and its name.
 */
#include "core/tags/id3v1.h"

#include "core/base/text.h"

#include <QFile>

#include <cstring>

namespace {

// The mark and the fields together: 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128.
constexpr qint64 kTagBytes = 128;

void PutField(char* field, int width, const QString& text)
{
    // Cut after the conversion: Windows-1252 has one byte a character, so width counts characters
    // and none is split.
    const QByteArray bytes = platform::ToWindows1252(text).left(width);
    // Zeroes the whole field first, so no rest of a longer earlier text stays behind a shorter
    // one. A text that fills the field has no closing zero.
    std::memset(field, 0, size_t(width));
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

// Opens the file and reads its last 128 bytes, or says why it cannot.
Result<QByteArray> ReadLastBlock(QFile& file, QIODevice::OpenMode mode)
{
    using Failed = Result<QByteArray>;
    if (!file.open(mode))
        return Failed::Failed(file.errorString());
    // Keeps the seek below from going negative; a file of exactly 128 bytes is read from its
    // start.
    if (file.size() < kTagBytes)
        return Failed::Failed(QStringLiteral("The file is shorter than 128 bytes."));
    if (!file.seek(file.size() - kTagBytes))
        return Failed::Failed(file.errorString());
    QByteArray block = file.read(kTagBytes);
    if (block.size() != kTagBytes)
        return Failed::Failed(file.errorString());
    return block;
}

}  // namespace

void Id3v1Fields::ClearFields()
{
    // Overwrites the object's bytes directly, so the struct must stay plain data, without virtual
    // functions or members such as QString.
    std::memset(this, 0, sizeof *this);
    genre = int8_t(kNoGenre);  // 0 would be "Blues", which nobody chose
}

// A name's position is its genre number, so inserting or reordering entries would change the
// meaning of numbers already stored in files.
const QStringList& GenreNames()
{
    static const QStringList names = {
        "Blues",
        "Classic Rock",
        "Country",
        "Dance",
        "Disco",
        "Funk",
        "Grunge",
        "Hip-Top",
        "Jazz",
        "Metal",
        "New Age",
        "Oldies",
        "Other",
        "Pop",
        "R&B",
        "Rap",
        "Reggae",
        "Rock",
        "Techno",
        "Industrial",
        "Alternative",
        "Ska",
        "Death Metal",
        "Pranks",
        "Soundtrack",
        "Euro-Techno",
        "Ambient",
        "Trip-Hop",
        "Vocal",
        "Jazz+Funk",
        "Fusion",
        "Trance",
        "Classical",
        "Instrumental",
        "Acid",
        "House",
        "Game",
        "Sound Clip",
        "Gospel",
        "Noise",
        "AlternRock",
        "Bass",
        "Soul",
        "Punk",
        "Space",
        "Meditative",
        "Instrumental Pop",
        "Instrumental Rock",
        "Ethnic",
        "Gothic",
        "Darkwave",
        "Techno-Industrial",
        "Electronic",
        "Pop-Folk",
        "Eurodance",
        "Dream",
        "Southern Rock",
        "Comedy",
        "Cult",
        "Gangsta",
        "Top 40",
        "Christian Rap",
        "Pop/Funk",
        "Jungle",
        "Native American",
        "Cabaret",
        "New Wave",
        "Psychadelic\t",
        "Rave",
        "Showtunes",
        "Trailer",
        "Lo-Fi",
        "Tribal",
        "Acid Punk",
        "Acid Jazz",
        "Polka",
        "Retro",
        "Musical",
        "Rock & Roll",
        "Hard Rock",
        "Folk",
        "Folk-Rock",
        "National Folk",
        "Swing",
        "Fast Fusion",
        "Bebob",
        "Latin",
        "Revival",
        "Celtic",
        "Bluegrass",
        "Avantgarde",
        "Gothic Rock",
        "Progressive Rock",
        "Psychedelic Rock",
        "Symphonic Rock",
        "Slow Rock",
        "Big Band",
        "Chorus",
        "Easy Listening",
        "Acoustic",
        "Humour",
        "Speech",
        "Chanson",
        "Opera",
        "Chamber Music",
        "Sonata",
        "Symphony",
        "Booty Bass",
        "Primus",
        "Porn Groove",
        "Satire",
        "Slow Jam",
        "Club",
        "Tango",
        "Samba",
        "Folklore",
        "Ballad",
        "Power Ballad",
        "Rhythmic Soul",
        "Freestyle",
        "Duet",
        "Punk Rock",
        "Drum Solo",
        "A capella",
        "Euro-House",
        "Dance Hall",
    };
    return names;
}

// Tries the exact spelling first, then ignores case and outer white space on both sides. " rock "
// misses the first try and gives 17; "Classic Rock" at 1 does not match, as whole names are
// compared. An unknown name gives -1.
int GenreIndex(const QString& name)
{
    const QStringList& names = GenreNames();
    if (const qsizetype exact = names.indexOf(name); exact >= 0)
        return int(exact);
    const QString wanted = name.trimmed();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString FieldText(const char* field, int width)
{
    // Stops at the first zero or at the field's width, since a full field has no terminator to
    // find.
    const auto length = qsizetype(strnlen(field, size_t(width)));
    return platform::FromWindows1252(QByteArray(field, length));
}

ID3V1Texts TextsOf(const Id3v1Fields& f)
{
    // ID3v1.1 keeps a track number in the comment's last byte behind a zero.
    const int track = f.comment[28] == 0 ? uint8_t(f.comment[29]) : 0;
    // With a track number present, the zero in byte 28 also ends the comment's text, so the number
    // never shows up as a character in it.
    return {FieldText(f.title, 30), FieldText(f.artist, 30),  FieldText(f.album, 30),
            FieldText(f.year, 4),   FieldText(f.comment, 30), track};
}

void PutTexts(Id3v1Fields& fields, const ID3V1Texts& texts, int genre)
{
    PutField(fields.title, 30, texts.title);
    PutField(fields.artist, 30, texts.artist);
    PutField(fields.album, 30, texts.album);
    PutField(fields.year, 4, texts.year);
    // The number must fit one byte, and 0 means none. Outside 1 to 255 it is not stored and the
    // comment keeps all 30 bytes.
    const bool track = texts.track > 0 && texts.track <= 255;
    // With a track, PutField touches bytes 0 to 27 only, so the two after them must be set here.
    // Track 7 ends the comment field with the bytes 0 and 7.
    PutField(fields.comment, track ? 28 : 30, texts.comment);
    if (track) {
        fields.comment[28] = 0;
        fields.comment[29] = char(texts.track);
    }
    fields.genre = int8_t(genre);
}

QByteArray TagBlock(const Id3v1Fields& fields)
{
    QByteArray tag("TAG");
    // Copies the struct as it lies in memory, so its members must keep the tag's order and have no
    // padding.
    tag.append(reinterpret_cast<const char*>(&fields), sizeof fields);
    return tag;
}

// Succeeds without touching the fields when the last block does not start with "TAG". A caller who
// needs blank fields in that case has to call ClearFields first; a reason is given only when the
// block cannot be read.
Result<void> ReadID3V1(Id3v1Fields& fields, const QString& path)
{
    QFile file(path);
    const Result<QByteArray> block = ReadLastBlock(file, QIODevice::ReadOnly);
    if (!block)
        return Result<void>::Failed(block.Reason());
    if (block->startsWith("TAG"))
        std::memcpy(&fields, block->constData() + 3, sizeof fields);
    return {};
}
