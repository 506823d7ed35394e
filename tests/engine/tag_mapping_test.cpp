// Every tag travels: a richly tagged FLAC, Ogg Vorbis and MP3 (MusicBrainz ids, ReplayGain,
// album artist, composer, disc, BPM, lyrics, compilation, sort names, a mood and a name of the
// tagger's own) are converted and read back with TagLib, frame by frame; the names other
// programs spell differently arrive under one name; a run can replace a carried value.
#include "core/tags/tag_mapping.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <memory>

#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

using namespace test;

namespace {

// Tags small sound files with a known set of values, converts them through Transcoder, and
// compares what TagLib reads back from the result with a table of expected frames. RichProperties
// feeds the writers; CheckFrames walks kFrames for every output, lets In23 adapt a row for
// ID3v2.3, and has ValueOf fetch the actual value. The input and the table are separate lists that
// share only kTrackId and kLyrics, so a value changed in one must be changed in the other. The
// last two tests leave the transcoder out and work on PropertiesFrom, CarriedTags and
// Id3v2TagBytes directly.
enum class Route { FlacToMp3, OggToMp3, Mp3ToWav, Mp3ToWavToMp3 };

const QString kTrackId = QStringLiteral("9a1b2c3d-0000-4000-8000-000000000001");
// The line break and the letters beyond ASCII are there so that lost newlines or a wrong text
// encoding show up in the comparison.
const QString kLyrics = QStringLiteral("First line\nSecond line, ünïcode");

QString Path(const QString& name)
{
    return TestHome() + "/mapping/" + name;
}

// The encoding must be named: TagLib takes a std::string as Latin-1 by default, so the two UTF-8
// bytes of "ü" would become two characters.
TagLib::String Tl(const QString& s)
{
    return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

// The true asks for UTF-8, which fromStdString expects; the default would give Latin-1 bytes and
// spoil "ünïcode".
QString Qs(const TagLib::String& s)
{
    return QString::fromStdString(s.to8Bit(true));
}

// The tags as a tagger writes them into Vorbis comments; an MP3's tagger writes the same names
// through TagLib, but counts "3/12" and "1/2" in one frame.
TagLib::PropertyMap RichProperties(bool vorbis)
{
    // ARTIST is the one entry with two values. It shows whether a conversion keeps, joins or drops
    // the later values of a field.
    const std::pair<const char*, QStringList> entries[] = {
        {"TITLE", {"Rich"}},
        {"ARTIST", {"First Artist", "Second Artist"}},
        {"ALBUM", {"The Album"}},
        {"DATE", {"2024"}},
        {"GENRE", {"Rock"}},
        {"ALBUMARTIST", {"Various Artists"}},
        {"COMPOSER", {"A. Composer"}},
        {"BPM", {"128"}},
        {"LYRICS", {kLyrics}},
        {"COMPILATION", {"1"}},
        {"ARTISTSORT", {"Artist, First"}},
        {"ALBUMSORT", {"Album, The"}},
        {"TITLESORT", {"Rich, The"}},
        {"ALBUMARTISTSORT", {"Artists, Various"}},
        {"COMPOSERSORT", {"Composer, A."}},
        {"MUSICBRAINZ_TRACKID", {kTrackId}},
        {"MUSICBRAINZ_ALBUMID", {"9a1b2c3d-0000-4000-8000-000000000002"}},
        {"MUSICBRAINZ_ARTISTID", {"9a1b2c3d-0000-4000-8000-000000000003"}},
        {"MUSICBRAINZ_ALBUMARTISTID", {"9a1b2c3d-0000-4000-8000-000000000004"}},
        {"MUSICBRAINZ_RELEASEGROUPID", {"9a1b2c3d-0000-4000-8000-000000000005"}},
        {"MUSICBRAINZ_RELEASETRACKID", {"9a1b2c3d-0000-4000-8000-000000000006"}},
        {"REPLAYGAIN_TRACK_GAIN", {"-6.20 dB"}},
        {"REPLAYGAIN_TRACK_PEAK", {"0.988312"}},
        {"REPLAYGAIN_ALBUM_GAIN", {"-5.10 dB"}},
        {"REPLAYGAIN_ALBUM_PEAK", {"1.000000"}},
        {"MOOD", {"Calm"}},
        {"SOMETHING", {"Of the tagger's own"}},
    };
    TagLib::PropertyMap map;
    for (const auto& [key, values] : entries) {
        // Each value becomes a list element of its own, so the two artists reach the file as two
        // values and not as one joined text.
        TagLib::StringList list;
        for (const QString& value : values)
            list.append(Tl(value));
        map.insert(key, list);
    }
    // Both forms must end as the same TRCK and TPOS text: Vorbis gives "3" with a separate total
    // of "12", the MP3 form already says "3/12". The totals are therefore inserted for Vorbis
    // only.
    map.insert("TRACKNUMBER", TagLib::StringList(vorbis ? "3" : "3/12"));
    map.insert("DISCNUMBER", TagLib::StringList(vorbis ? "1" : "1/2"));
    if (vorbis) {
        map.insert("TRACKTOTAL", TagLib::StringList("12"));
        map.insert("DISCTOTAL", TagLib::StringList("2"));
    }
    return map;
}

// What an ID3v2 tag must hold: frame, TXXX description (or UFID owner), value.
struct Expected {
    const char* frame;
    // Empty where the frame id alone identifies the value; ValueOf compares it for TXXX and UFID
    // frames only.
    const char* description;
    QString value;
};
// Rows are in ID3v2.4 form. TPE1 names just the first artist because ValueOf returns the first
// value of a text frame; CheckFrames looks at the second one separately. The table copies kTrackId
// and kLyrics while it is initialised, so it has to stay below them.
const Expected kFrames[] = {
    {"TIT2", "", "Rich"},
    {"TPE1", "", QStringLiteral("First Artist")},
    {"TALB", "", "The Album"},
    {"TRCK", "", "3/12"},
    {"TPOS", "", "1/2"},
    {"TPE2", "", "Various Artists"},
    {"TCOM", "", "A. Composer"},
    {"TBPM", "", "128"},
    {"USLT", "", kLyrics},
    {"TCMP", "", "1"},
    {"TSOP", "", "Artist, First"},
    {"TSOA", "", "Album, The"},
    {"TSOT", "", "Rich, The"},
    {"TSO2", "", "Artists, Various"},
    {"TSOC", "", "Composer, A."},
    {"TMOO", "", "Calm"},
    {"UFID", "http://musicbrainz.org", kTrackId},
    {"TXXX", "MusicBrainz Album Id", "9a1b2c3d-0000-4000-8000-000000000002"},
    {"TXXX", "MusicBrainz Artist Id", "9a1b2c3d-0000-4000-8000-000000000003"},
    {"TXXX", "MusicBrainz Album Artist Id", "9a1b2c3d-0000-4000-8000-000000000004"},
    {"TXXX", "MusicBrainz Release Group Id", "9a1b2c3d-0000-4000-8000-000000000005"},
    {"TXXX", "MusicBrainz Release Track Id", "9a1b2c3d-0000-4000-8000-000000000006"},
    {"TXXX", "REPLAYGAIN_TRACK_GAIN", "-6.20 dB"},
    {"TXXX", "REPLAYGAIN_TRACK_PEAK", "0.988312"},
    {"TXXX", "REPLAYGAIN_ALBUM_GAIN", "-5.10 dB"},
    {"TXXX", "REPLAYGAIN_ALBUM_PEAK", "1.000000"},
    {"TXXX", "SOMETHING", "Of the tagger's own"},
};

// The frame's value: a TXXX frame's text after its description, a UFID frame's identifier.
QString ValueOf(const TagLib::ID3v2::Tag& tag, const Expected& expected, bool& found)
{
    // Reported apart from the returned text, so that a missing frame can be told from a frame
    // holding an empty value.
    found = false;
    for (TagLib::ID3v2::Frame* frame : tag.frameList(expected.frame)) {
        // This cast has to come before the one to TextIdentificationFrame, its base class.
        // Otherwise a TXXX frame would be taken as plain text and yield its description instead of
        // its value.
        if (auto* txxx = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
            // Many TXXX frames share one id, so the loop goes on until the description matches,
            // letter case included. Element 0 of the field list is the description and element 1
            // the value, hence at least two elements are needed.
            if (Qs(txxx->description()) != QLatin1String(expected.description)
                || txxx->fieldList().size() < 2)
                continue;
            found = true;
            return Qs(txxx->fieldList()[1]);
        }
        if (auto* ufid = dynamic_cast<TagLib::ID3v2::UniqueFileIdentifierFrame*>(frame)) {
            if (Qs(ufid->owner()) != QLatin1String(expected.description))
                continue;
            found = true;
            // The identifier is raw bytes, so its length is passed along instead of relying on a
            // terminating null. The id is plain ASCII, which Latin-1 decoding leaves as it is.
            const TagLib::ByteVector id = ufid->identifier();
            return QString::fromLatin1(id.data(), qsizetype(id.size()));
        }
        // Lyrics are matched by frame type alone; the first USLT frame counts, whatever language
        // or description it has.
        if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)) {
            found = true;
            return Qs(lyrics->text());
        }
        if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
            found = true;
            // In a 2.4 tag TPE1 holds two values, and this returns "First Artist", as the table
            // expects.
            return Qs(text->fieldList().front());
        }
    }
    return {};
}

// What an ID3v2.3 tag holds instead: one value a frame (joined as taggers join them), and a TXXX
// frame for the mood, which 2.3 has no frame for.
Expected In23(const Expected& expected)
{
    // Wrapping one side in QLatin1String makes this compare the characters; two bare const char
    // pointers would be compared by address.
    if (expected.frame == QLatin1String("TPE1"))
        return {"TPE1", "", QStringLiteral("First Artist/Second Artist")};
    // The mood moves from a frame of its own to a described one, so the description changes along
    // with the id and only the value is kept.
    if (expected.frame == QLatin1String("TMOO"))
        return {"TXXX", "MOOD", expected.value};
    return expected;
}

// Every expected frame with its value. An encoder that measures loudness replaces carried
// ReplayGain values with its own (aRunReplacesACarriedValue shows how), so they are not
// looked for where it may have.
void CheckFrames(const TagLib::ID3v2::Tag& tag, bool gainMayBeMeasured, Id3v2Version version)
{
    // QCOMPARE and QVERIFY leave a function with a plain return when they fail, which is why this
    // helper returns void. A failure ends this helper and marks the test as failed, but the
    // calling test carries on after the call. The comparison also needs the Id3v2Version values to
    // equal the major version numbers, 3 and 4.
    QCOMPARE(int(tag.header()->majorVersion()), int(version));
    for (const Expected& written : kFrames) {
        const Expected expected = version == Id3v2Version::V23 ? In23(written) : written;
        // Skips the four ReplayGain rows by their common prefix. In23 leaves those rows alone, so
        // the test works the same for both versions.
        if (gainMayBeMeasured && QLatin1String(expected.description).startsWith(QLatin1String("REPLAYGAIN_")))
            continue;
        bool found = false;
        const QString value = ValueOf(tag, expected, found);
        // Names the row in the message, for example "TXXX MOOD is missing", since the loop would
        // otherwise not tell which frame failed.
        const QString what = QStringLiteral("%1 %2").arg(expected.frame, expected.description);
        QVERIFY2(found, qPrintable(what + " is missing"));
        QCOMPARE(value, expected.value);
    }
    // Both artists: two values of one frame in 2.4, one "/"-joined value in 2.3.
    const TagLib::PropertyMap properties = tag.properties();
    QCOMPARE(properties["ARTIST"].size(), version == Id3v2Version::V24 ? 2u : 1u);
    // The last value is the second artist in 2.4 and the single joined text in 2.3, so one
    // expression covers both versions.
    QCOMPARE(Qs(properties["ARTIST"].back()),
             version == Id3v2Version::V24 ? QStringLiteral("Second Artist") : QStringLiteral("First Artist/Second Artist"));
    // The totals belong inside TRCK and TPOS. If they had also been written as TXXX frames, TagLib
    // would list them here as properties of their own.
    QVERIFY(!properties.contains("TRACKTOTAL") && !properties.contains("DISCTOTAL"));
}

bool WriteFlac(const QString& path)
{
    // The audio is written first because TagLib only edits a file that already exists.
    if (!WriteSoundFile(path, Tone(440, 44100, 2, 0.5), SoundFileKind::Flac16))
        return false;
    const QByteArray name = QFile::encodeName(path);
    TagLib::FLAC::File file(name.constData());
    // The true creates the comment block if the encoder wrote none; without it the call could
    // return null.
    file.xiphComment(true)->setProperties(RichProperties(true));
    return file.save();
}

bool WriteOgg(const QString& path)
{
    if (!WriteSoundFile(path, Tone(440, 44100, 2, 0.5), SoundFileKind::OggVorbis))
        return false;
    const QByteArray name = QFile::encodeName(path);
    TagLib::Ogg::Vorbis::File file(name.constData());
    file.tag()->setProperties(RichProperties(true));
    return file.save();
}

bool WriteMp3(const QString& path)
{
    // The source is made with the test helper and tagged by TagLib, so no tag in it comes from the
    // transcoder under test.
    if (!EncodeToMp3(Tone(440, 44100, 2, 0.5), path, PlainEncoderSettings()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData());
    file.ID3v2Tag(true)->setProperties(RichProperties(false));
    // Leaves ID3v2 as the only tag in the source, so what arrives in the WAV must come from it.
    // TagLib saves version 2.4 by default, so the rows asking for 2.3 also cover the change from
    // one version to the other.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
}

}  // namespace

// Needed to hold the enum in a QVariant, as addColumn and QFETCH do. It stands outside the
// anonymous namespace because the macro specialises a template at global scope.
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Id3v2Version)

class TagMappingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests, which all put their files below this folder or need no
    // file.
    void initTestCase() { QDir().mkpath(TestHome() + "/mapping"); }

    void everyTagArrives_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<Id3v2Version>("version");
        // Two versions times four routes give eight rows. The row names become file names in
        // everyTagArrives, so they must stay unique and usable as such.
        for (const auto& [version, suffix] : {std::pair{Id3v2Version::V23, " as 2.3"}, {Id3v2Version::V24, " as 2.4"}}) {
            QTest::newRow(QByteArray("flac to mp3") + suffix) << Route::FlacToMp3 << version;
            QTest::newRow(QByteArray("ogg vorbis to mp3") + suffix) << Route::OggToMp3 << version;
            QTest::newRow(QByteArray("mp3 to wav") + suffix) << Route::Mp3ToWav << version;
            QTest::newRow(QByteArray("mp3 to wav and back to mp3") + suffix) << Route::Mp3ToWavToMp3 << version;
        }
    }
    void everyTagArrives()
    {
        QFETCH(Route, route);
        QFETCH(Id3v2Version, version);
        const QString name = QTest::currentDataTag();
        Transcoder transcoder([](int) {});
        transcoder.SetDiagnostics(nullptr);
        // Has to be set before the first run: on the way through WAV it governs both the id3 chunk
        // and the final MP3.
        transcoder.SetId3v2Version(version);
        QString mp3;
        if (route == Route::FlacToMp3 || route == Route::OggToMp3) {
            const QString source = Path(name + (route == Route::FlacToMp3 ? ".flac" : ".ogg"));
            QVERIFY(route == Route::FlacToMp3 ? WriteFlac(source) : WriteOgg(source));
            mp3 = Path(name + ".mp3");
            const RunResult run = transcoder.EncodeToMp3(source, mp3, PlainEncoderSettings());
            QVERIFY2(run, qPrintable(run.Reason()));
        } else {
            // The extra ".source" keeps this file apart from the MP3 made at the end of the round
            // trip, which is called name + ".mp3".
            const QString source = Path(name + ".source.mp3");
            QVERIFY(WriteMp3(source));
            const QString wav = Path(name + ".wav");
            const RunResult decoded = transcoder.DecodeToWav(source, wav);
            QVERIFY2(decoded, qPrintable(decoded.Reason()));
            const QByteArray wavName = QFile::encodeName(wav);
            TagLib::RIFF::WAV::File file(wavName.constData());
            QVERIFY(file.hasID3v2Tag() && file.hasInfoTag());
            // Decoding has to hand on the ReplayGain values as they are, so false keeps those rows
            // in the check.
            CheckFrames(*file.ID3v2Tag(), false, version);
            // LIST/INFO keeps the fields it has a place for.
            QCOMPARE(Qs(file.InfoTag()->fieldText("INAM")), QStringLiteral("Rich"));
            QCOMPARE(Qs(file.InfoTag()->fieldText("ITRK")), QStringLiteral("3/12"));
            // LIST/INFO text joins several values with " / ", spaces included, unlike the bare "/"
            // of a 2.3 frame.
            QCOMPARE(Qs(file.InfoTag()->fieldText("IART")), QStringLiteral("First Artist / Second Artist"));
            // The round trip goes on from the WAV, so the final MP3 can only get its tags from the
            // chunks just checked.
            if (route == Route::Mp3ToWav)
                return;
            mp3 = Path(name + ".mp3");
            const RunResult encoded = transcoder.EncodeToMp3(wav, mp3, PlainEncoderSettings());
            QVERIFY2(encoded, qPrintable(encoded.Reason()));
        }
        const QByteArray mp3Name = QFile::encodeName(mp3);
        TagLib::MPEG::File file(mp3Name.constData());
        QVERIFY(file.hasID3v2Tag());
        // Both ways of getting here end with an encode, which may have put measured gain in place
        // of the carried values.
        CheckFrames(*file.ID3v2Tag(), true, version);
        // The ID3v1 tag keeps its few fields.
        QVERIFY(file.hasID3v1Tag());
        QCOMPARE(Qs(file.ID3v1Tag()->album()), QStringLiteral("The Album"));
        // ID3v1 keeps the track as a single byte without a total, so "3/12" leaves 3.
        QCOMPARE(file.ID3v1Tag()->track(), 3u);
    }

    // Other programs' spellings arrive under TagLib's names; counts join their numbers.
    void otherSpellingsArriveUnderOneName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expectedKey");
        QTest::addColumn<QString>("expectedValue");
        QTest::newRow("a Vorbis ALBUM ARTIST") << "ALBUM ARTIST" << QStringList{"Band"} << "ALBUMARTIST"
                                               << "Band";
        QTest::newRow("UNSYNCEDLYRICS") << "UNSYNCEDLYRICS" << QStringList{"La"} << "LYRICS"
                                        << "La";
        QTest::newRow("a TXXX MusicBrainz Disc Id")
            << "MUSICBRAINZ DISC ID" << QStringList{"disc"} << "MUSICBRAINZ_DISCID"
            << "disc";
        // The 4 comes from the TRACKNUMBER that the test adds in every row; the total alone would
        // have nothing to join.
        QTest::newRow("TOTALTRACKS joins the number") << "TOTALTRACKS" << QStringList{"9"} << "TRACKNUMBER"
                                                      << "4/9";
        QTest::newRow("a custom name as it comes") << "moOD2" << QStringList{"x", "y"} << "MOOD2"
                                                   << "x / y";
        // A value of blanks counts as empty: Text returns an empty string and the property is
        // dropped.
        QTest::newRow("an empty value is no tag") << "EMPTY" << QStringList{" "} << "EMPTY"
                                                  << "";
    }
    void otherSpellingsArriveUnderOneName()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        QFETCH(QString, expectedKey);
        QFETCH(QString, expectedValue);
        TagLib::PropertyMap map;
        // Present in every row so that a total has a number to join; the other rows are not
        // affected by it.
        map.insert("TRACKNUMBER", TagLib::StringList("4"));
        for (const QString& value : values)
            map[Tl(key)].append(Tl(value));
        CarriedTags tags;
        tags.properties = PropertiesFrom(map);
        QCOMPARE(tags.Text(expectedKey), expectedValue);
        // The spelling that came in may remain only if it is already the expected name and has a
        // value. TOTALTRACKS must be gone, moOD2 stays as MOOD2, and EMPTY keeps its name but has
        // no value, so it must be absent.
        QCOMPARE(tags.properties.contains(key.toUpper()),
                 key.toUpper() == expectedKey && !expectedValue.isEmpty());
    }

    // A run replaces carried values (measured ReplayGain) before the tags are made.
    void aRunReplacesACarriedValue()
    {
        CarriedTags tags;
        tags.properties = PropertiesFrom(RichProperties(true));
        // Three ways to change a value: writing into the map, SetText with a lower-case name,
        // which must reach the upper-case entry, and SetText with an empty text, which removes the
        // entry.
        tags.properties[QStringLiteral("REPLAYGAIN_TRACK_GAIN")] = {QStringLiteral("-1.00 dB")};
        tags.SetText(QStringLiteral("replaygain_album_gain"), QStringLiteral("-2.00 dB"));
        tags.SetText(QStringLiteral("REPLAYGAIN_ALBUM_PEAK"), {});
        const QString plain = Path("override.plain.mp3");
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 0.2), plain, PlainEncoderSettings()));
        const QString mp3 = Path("override.mp3");
        // An ID3v2 tag sits in front of the audio, so putting its bytes before an MP3 gives a
        // tagged file that TagLib can read.
        QVERIFY(WriteBytes(mp3, Id3v2TagBytes(tags) + ReadBytes(plain)));
        const QByteArray mp3Name = QFile::encodeName(mp3);
        TagLib::MPEG::File file(mp3Name.constData());
        QVERIFY(file.hasID3v2Tag());
        const TagLib::PropertyMap read = file.ID3v2Tag()->properties();
        QCOMPARE(Qs(read["REPLAYGAIN_TRACK_GAIN"].toString()), QStringLiteral("-1.00 dB"));
        QCOMPARE(Qs(read["REPLAYGAIN_ALBUM_GAIN"].toString()), QStringLiteral("-2.00 dB"));
        // RichProperties had set this to "1.000000", so its absence shows that the empty text
        // removed it.
        QVERIFY(!read.contains("REPLAYGAIN_ALBUM_PEAK"));
        // A value that was not replaced still arrives unchanged.
        QCOMPARE(Qs(read["REPLAYGAIN_TRACK_PEAK"].toString()), QStringLiteral("0.988312"));
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included after
// it.
WENDRAKE_TEST(TagMappingTest)
#include "tag_mapping_test.moc"
