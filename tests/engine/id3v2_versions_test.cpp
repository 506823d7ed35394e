// Tags as each ID3v2 version holds them: several values of a field joined with "/" in 2.3 and kept
// apart in 2.4, the frames 2.3 lacks as TXXX frames, and every picture, front and back covers and
// the rest, carried with its type and description from FLAC, Ogg Vorbis and MP3 sources into MP3
// files and a WAV's id3 chunk.
#include "core/tags/replay_gain_tags.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

using namespace test;

namespace {

// Chooses the source WriteSource makes and whether the transcoder then encodes to MP3 or decodes
// to WAV.
enum class Route { FlacToMp3, OggToMp3, Mp3ToWav };

QString Path(const QString& name)
{
    return TestHome() + "/versions/" + name;
}

QString Qs(const TagLib::String& s)
{
    // The true asks TagLib for UTF-8, which is what fromStdString reads. The default is Latin-1,
    // and the "ü" in "Rückseite" would be lost.
    return QString::fromStdString(s.to8Bit(true));
}

TagLib::ByteVector Tv(const QByteArray& bytes)
{
    return TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
}

// The pictures a source holds: what each one shows, its description (one beyond Latin-1), its bytes.
struct PictureCase {
    // One number serves both formats, since FLAC and ID3v2 number picture types alike: 3 is the
    // front cover, 4 the back cover, 8 the artist.
    int type;
    const char* description;
    QByteArray data;
};
// The order matters: the first entry is the one expected as the cover, and the frames of the
// output are compared with this table one by one. The data is a file signature and a marker, not a
// whole image: 8 + 7 = 15 bytes for the front.
const PictureCase kPictures[] = {
    {3, "Front", QByteArray("\x89PNG\r\n\x1a\n-front-", 15)},
    {4, "Rückseite", QByteArray("\xff\xd8\xff-back-", 9)},
    {8, "", QByteArray("\xff\xd8\xff-artist-", 11)},
};

TagLib::FLAC::Picture* FlacPicture(const PictureCase& picture)
{
    auto* made = new TagLib::FLAC::Picture;  // handed to the file or comment, which owns it
    made->setType(TagLib::FLAC::Picture::Type(picture.type));
    // The type follows from the leading bytes: a PNG signature gives image/png, everything else
    // counts as JPEG. everyPictureTravels applies the same rule to what comes out.
    made->setMimeType(picture.data.startsWith("\x89PNG") ? "image/png" : "image/jpeg");
    // The encoding has to be named, as TagLib takes a plain char string for Latin-1.
    made->setDescription(TagLib::String(picture.description, TagLib::String::UTF8));
    made->setData(Tv(picture.data));
    return made;
}

// A short source of the route with the three pictures and two artists.
QString WriteSource(Route route)
{
    TagLib::PropertyMap map;
    map.insert("ARTIST", TagLib::StringList("First").append("Second"));
    map.insert("TITLE", TagLib::StringList("Song"));
    if (route == Route::FlacToMp3) {
        const QString path = Path("pictures.flac");
        // Failures are reported as an empty path, which the caller checks; QVERIFY is meant for
        // functions that return nothing.
        if (!WriteSoundFile(path, Tone(440, 22050, 2, 0.2), SoundFileKind::Flac16))
            return {};
        TagLib::FLAC::File file(QFile::encodeName(path).constData());
        // The true creates the comment if the new file has none, so the pointer can be used at
        // once.
        file.xiphComment(true)->setProperties(map);
        for (const PictureCase& picture : kPictures)
            file.addPicture(FlacPicture(picture));
        return file.save() ? path : QString();
    }
    if (route == Route::OggToMp3) {
        const QString path = Path("pictures.ogg");
        if (!WriteSoundFile(path, Tone(440, 22050, 2, 0.2), SoundFileKind::OggVorbis))
            return {};
        TagLib::Ogg::Vorbis::File file(QFile::encodeName(path).constData());
        file.tag()->setProperties(map);
        for (const PictureCase& picture : kPictures)
            file.tag()->addPicture(FlacPicture(picture));
        return file.save() ? path : QString();
    }
    const QString path = Path("pictures.mp3");
    if (!EncodeToMp3(Tone(440, 22050, 2, 0.2), path, PlainEncoderSettings()))
        return {};
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    tag->setProperties(map);
    for (const PictureCase& picture : kPictures) {
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;  // the tag owns it
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::Type(picture.type));
        frame->setMimeType(picture.data.startsWith("\x89PNG") ? "image/png" : "image/jpeg");
        // ID3v2.3 knows only Latin-1 and UTF-16, so this encoding is valid in either version of
        // the tag.
        frame->setTextEncoding(TagLib::String::UTF16);
        frame->setDescription(TagLib::String(picture.description, TagLib::String::UTF8));
        frame->setPicture(Tv(picture.data));
        tag->addFrame(frame);
    }
    // No version is passed, so TagLib writes its default, 2.4. The 2.3 expected in the WAV's chunk
    // must then come from the transcoder's setting and not from the source.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers) ? path : QString();
}

// The text frame's values as the tag stores them.
QStringList FrameValues(const TagLib::ID3v2::Tag& tag, const char* id)
{
    QStringList values;
    for (const TagLib::ID3v2::Frame* frame : tag.frameList(id))
        if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frame))
            for (const TagLib::String& value : text->fieldList())
                values << Qs(value);
    return values;
}

// Parses an ID3v2 tag's bytes as TagLib reads one at the front of an MP3.
struct ParsedTag {
    explicit ParsedTag(const QByteArray& bytes) : file(Path("parsed.mp3"))
    {
        // Needs the plain.mp3 that initTestCase encodes, because TagLib looks for the tag in front
        // of real MPEG audio. Each ParsedTag overwrites the same parsed.mp3, so only one should be
        // in use at a time.
        WriteBytes(file, bytes + ReadBytes(Path("plain.mp3")));
        mp3 = std::make_unique<TagLib::MPEG::File>(QFile::encodeName(file).constData());
    }
    // hasID3v2Tag is asked first because TagLib may hand out a tag object even when the file holds
    // none. The pointer belongs to mp3 and is valid no longer than this struct.
    const TagLib::ID3v2::Tag* Tag() const { return mp3->hasID3v2Tag() ? mp3->ID3v2Tag() : nullptr; }

    QString file;
    std::unique_ptr<TagLib::MPEG::File> mp3;
};

}  // namespace

// QTest columns need a metatype for their type, and the declaration has to stand outside the
// unnamed namespace because it specializes a Qt template.
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Id3v2Version)

class Id3v2VersionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(Path(""));
        // The audio that ParsedTag puts behind every tag it parses.
        QVERIFY(EncodeToMp3(Tone(440, 22050, 1, 0.1), Path("plain.mp3"), PlainEncoderSettings()));
    }

    void severalValuesAsEachVersionHoldsThem_data()
    {
        QTest::addColumn<Id3v2Version>("version");
        QTest::addColumn<QStringList>("artists");  // TPE1's values as stored
        QTest::addColumn<QStringList>("genres");   // TCON's
        QTest::newRow("2.3 joins them")
            << Id3v2Version::V23 << QStringList{"First/Second"} << QStringList{"Rock/Pop"};
        QTest::newRow("2.4 keeps them apart")
            << Id3v2Version::V24 << QStringList{"First", "Second"} << QStringList{"Rock", "Pop"};
    }
    void severalValuesAsEachVersionHoldsThem()
    {
        QFETCH(Id3v2Version, version);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, genres);
        CarriedTags tags;
        // ARTIST and GENRE have frames in both versions, MOOD only in 2.4, and SOMETHING in
        // neither, so together they cover each way a field can be stored.
        tags.properties = {{"ARTIST", {"First", "Second"}},
                           {"GENRE", {"Rock", "Pop"}},
                           {"TITLE", {"Song"}},
                           {"MOOD", {"Calm", "Bright"}},
                           {"SOMETHING", {"One", "Two"}}};
        const QByteArray bytes = Id3v2TagBytes(tags, version);
        // Byte 3, right after "ID3", is the major version, and the enum's values are those same
        // numbers.
        QCOMPARE(int(bytes[3]), int(version));
        const ParsedTag parsed(bytes);
        QVERIFY(parsed.Tag());
        QCOMPARE(FrameValues(*parsed.Tag(), "TPE1"), artists);
        QCOMPARE(FrameValues(*parsed.Tag(), "TCON"), genres);
        // The mood has no frame in 2.3: it comes back from a TXXX frame, as one value there.
        const TagLib::PropertyMap properties = parsed.Tag()->properties();
        QCOMPARE(properties["MOOD"].size(), version == Id3v2Version::V23 ? 1u : 2u);
        QCOMPARE(Qs(properties["MOOD"].front()),
                 version == Id3v2Version::V23 ? QStringLiteral("Calm/Bright") : QStringLiteral("Calm"));
        // Joining with a bar tells the two cases apart: a single value "One/Two" shows no bar, two
        // values give "One|Two".
        QCOMPARE(Qs(properties["SOMETHING"].toString("|")),
                 version == Id3v2Version::V23 ? QStringLiteral("One/Two") : QStringLiteral("One|Two"));
        // TMOO came with 2.4, so a 2.3 tag must not contain it.
        QCOMPARE(parsed.Tag()->frameList("TMOO").isEmpty(), version == Id3v2Version::V23);
    }

    // The room left for ReplayGain keeps the tag's version; a new one takes the version asked for.
    void replayGainKeepsTheVersion_data()
    {
        QTest::addColumn<Id3v2Version>("version");
        QTest::newRow("2.3") << Id3v2Version::V23;
        QTest::newRow("2.4") << Id3v2Version::V24;
    }
    void replayGainKeepsTheVersion()
    {
        QFETCH(Id3v2Version, version);
        CarriedTags tags;
        tags.properties = {{"ARTIST", {"First", "Second"}}, {"TITLE", {"Song"}}};
        // The first pass has no gain to write. The second gets the size of the first as its last
        // argument and must fill in the values without changing the length, so that audio behind
        // the tag could stay where it is.
        const QByteArray roomy =
            Id3v2WithReplayGain(Id3v2TagBytes(tags, version), {}, OtherReplayGain::DropTrack);
        QCOMPARE(int(roomy[3]), int(version));
        const QByteArray measured = Id3v2WithReplayGain(roomy, {ReplayGainValue{-6.5, 0.9}, std::nullopt},
                                                        OtherReplayGain::DropTrack, roomy.size());
        QCOMPARE(measured.size(), roomy.size());
        const ParsedTag parsed(measured);
        QVERIFY(parsed.Tag());
        QCOMPARE(int(parsed.Tag()->header()->majorVersion()), int(version));
        QCOMPARE(Qs(parsed.Tag()->properties()["REPLAYGAIN_TRACK_GAIN"].front()), QStringLiteral("-6.50 dB"));
        QCOMPARE(FrameValues(*parsed.Tag(), "TPE1").join('|'), version == Id3v2Version::V23
                                                                   ? QStringLiteral("First/Second")
                                                                   : QStringLiteral("First|Second"));
        // With no tag to start from there is no version to keep, so the one passed last decides.
        const QByteArray fresh = Id3v2WithReplayGain({}, {ReplayGainValue{-1.0, 0.5}, std::nullopt},
                                                     OtherReplayGain::Drop, 0, version);
        QCOMPARE(int(fresh[3]), int(version));
    }

    void everyPictureTravels_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<Id3v2Version>("version");
        QTest::newRow("flac to mp3 as 2.3") << Route::FlacToMp3 << Id3v2Version::V23;
        QTest::newRow("flac to mp3 as 2.4") << Route::FlacToMp3 << Id3v2Version::V24;
        QTest::newRow("ogg vorbis to mp3") << Route::OggToMp3 << Id3v2Version::V23;
        QTest::newRow("mp3 to a wav's id3 chunk") << Route::Mp3ToWav << Id3v2Version::V23;
    }
    void everyPictureTravels()
    {
        QFETCH(Route, route);
        QFETCH(Id3v2Version, version);
        const QString source = WriteSource(route);
        QVERIFY(!source.isEmpty());
        const CarriedTags carried = ReadCarriedTags(source);
        // All pictures have to be read from the source first; otherwise a loss there would look
        // like a fault in writing.
        QCOMPARE(carried.pictures.size(), std::size(kPictures));
        QCOMPARE(carried.cover, kPictures[0].data);  // the front cover
        Transcoder transcoder([](int) {});
        transcoder.SetDiagnostics(nullptr);
        // Set before the run, since the tag is written in the course of it.
        transcoder.SetId3v2Version(version);
        // The MP3 output has a name of its own because pictures.mp3 is the source of the WAV
        // route.
        const QString target = Path(route == Route::Mp3ToWav ? "pictures.wav" : "pictures.out.mp3");
        const RunResult run = route == Route::Mp3ToWav
                                  ? transcoder.DecodeToWav(source, target)
                                  : transcoder.EncodeToMp3(source, target, PlainEncoderSettings());
        QVERIFY2(run, qPrintable(run.Reason()));
        const QByteArray name = QFile::encodeName(target);
        // Owns the open file through the common base class. The tag functions exist only on the
        // derived classes, so each branch keeps a typed pointer until it has the tag, which lives
        // only as long as this file.
        std::unique_ptr<TagLib::File> file;
        const TagLib::ID3v2::Tag* tag = nullptr;
        if (route == Route::Mp3ToWav) {
            auto* wav = new TagLib::RIFF::WAV::File(name.constData());
            file.reset(wav);
            tag = wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
        } else {
            auto* mp3 = new TagLib::MPEG::File(name.constData());
            file.reset(mp3);
            tag = mp3->hasID3v2Tag() ? mp3->ID3v2Tag() : nullptr;
        }
        QVERIFY(tag);
        QCOMPARE(int(tag->header()->majorVersion()), int(version));
        const TagLib::ID3v2::FrameList frames = tag->frameList("APIC");
        // Equal counts also keep the index below inside kPictures.
        QCOMPARE(size_t(frames.size()), std::size(kPictures));
        int i = 0;
        for (const TagLib::ID3v2::Frame* frame : frames) {
            const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
            QVERIFY(picture);
            // Frames are matched by position, so pictures that arrive complete but in another
            // order fail too.
            const PictureCase& expected = kPictures[i++];
            QCOMPARE(int(picture->type()), expected.type);
            QCOMPARE(Qs(picture->description()), QString::fromUtf8(expected.description));
            QCOMPARE(QByteArray(picture->picture().data(), qsizetype(picture->picture().size())),
                     expected.data);
            QCOMPARE(Qs(picture->mimeType()), expected.data.startsWith("\x89PNG")
                                                  ? QStringLiteral("image/png")
                                                  : QStringLiteral("image/jpeg"));
        }
    }
};

WENDRAKE_TEST(Id3v2VersionsTest)
#include "id3v2_versions_test.moc"
