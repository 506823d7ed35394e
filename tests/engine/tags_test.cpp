// Tags travel: a source's tags and cover reach the MP3 as ID3v2.4 in front and ID3v1 at the end;
// an MP3's tags reach the WAV as LIST/INFO and id3 chunks behind the samples, with the header's
// sizes right; CopyTags off and untagged sources give no tags. Fixtures are tagged with TagLib.
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "core/mpeg/audio_file_scan.h"
#include "support/audio.h"
#include "support/test_main.h"
#include "core/tags/id3v1.h"

#include <QDir>
#include <QTest>
#include <QtEndian>

#include <map>
#include <memory>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

using namespace test;

namespace {

// Converts tagged tones to MP3 and a tagged MP3 to WAV, then checks the results twice: through
// TagLib, and on the raw bytes for chunk sizes, tag positions and the place of the Xing header.
// WriteTaggedSource builds one input per kind from CommonProperties and the cover helpers.
// TaggedMp3 makes the MP3 that both decoding tests start from and keeps it on disk for later
// calls, so those tests may run in either order. Chunks indexes a WAV by chunk id so that
// positions can be compared.
enum class Source { Flac, Aiff, OggVorbis, Opus, WavId3, WavInfo };

// It has 39 characters, so the 30-byte ID3v1 title must cut it, and two of them lie outside ASCII,
// so byte and character counts differ in UTF-8.
const QString kTitle = QStringLiteral("Ünïcode title, longer than thirty bytes");
// The PNG signature followed by filler. The tests compare bytes and never decode the picture, so
// it need not be a real image.
const QByteArray kCover("\x89PNG\r\n\x1a\n-not-really-a-picture-", 29);

QString Path(const QString& name)
{
    return TestHome() + "/tags/" + name;
}

TagLib::String Tl(const QString& s)
{
    return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}

QString Qs(const TagLib::String& s)
{
    return QString::fromStdString(s.to8Bit(true));
}

TagLib::PropertyMap CommonProperties(bool separateTotal)
{
    TagLib::PropertyMap map;
    map.insert("TITLE", TagLib::StringList(Tl(kTitle)));
    map.insert("ARTIST", TagLib::StringList("The Artist"));
    map.insert("ALBUM", TagLib::StringList("The Album"));
    map.insert("ALBUMARTIST", TagLib::StringList("Various"));
    map.insert("DATE", TagLib::StringList("2024"));
    map.insert("GENRE", TagLib::StringList("Rock"));
    // The track arrives as "3" plus a total of "12" or as "3/12", depending on the caller. Every
    // source must still give "3/12" in the MP3.
    map.insert("TRACKNUMBER", TagLib::StringList(separateTotal ? "3" : "3/12"));
    if (separateTotal)
        map.insert("TRACKTOTAL", TagLib::StringList("12"));
    return map;
}

TagLib::FLAC::Picture* FlacCover()
{
    auto* picture = new TagLib::FLAC::Picture;  // the file or comment takes ownership
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/png");
    // The length is passed explicitly, as this is binary data and not a string that ends at a
    // null.
    picture->setData(TagLib::ByteVector(kCover.constData(), unsigned(kCover.size())));
    return picture;
}

// Serves the AIFF and the WAV with an id3 chunk, which both hold an ID3v2 tag; FLAC and Ogg take
// the picture from FlacCover.
void AddId3Cover(TagLib::ID3v2::Tag* tag)
{
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;  // the tag takes ownership
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setMimeType("image/png");
    picture->setPicture(TagLib::ByteVector(kCover.constData(), unsigned(kCover.size())));
    tag->addFrame(picture);
}

// Writes a tone of the kind and tags it as a program of that kind's world would.
bool WriteTaggedSource(const QString& path, Source source)
{
    // The length matters: sourceTagsReachTheMp3 expects the decoded MP3 to last 1.5 seconds again.
    const Pcm tone = Tone(440, 44100, 2, 1.5);
    const QByteArray name = QFile::encodeName(path);
    switch (source) {
    case Source::Flac: {
        if (!WriteSoundFile(path, tone, SoundFileKind::Flac16))
            return false;
        TagLib::FLAC::File file(name.constData());
        file.xiphComment(true)->setProperties(CommonProperties(true));
        // In FLAC the picture is a metadata block of the file; in the Ogg cases below it goes into
        // the comment itself.
        file.addPicture(FlacCover());
        return file.save();
    }
    case Source::OggVorbis:
    case Source::Opus: {
        const bool opus = source == Source::Opus;
        // Opus does not take 44.1 kHz input, so this kind gets a tone of the same length at 48
        // kHz.
        if (!WriteSoundFile(path, opus ? Tone(440, 48000, 2, 1.5) : tone,
                            opus ? SoundFileKind::OggOpus : SoundFileKind::OggVorbis))
            return false;
        std::unique_ptr<TagLib::Ogg::File> file;
        // Taken from the concrete file type, because the common base class only offers a general
        // tag without pictures. The file owns the comment, so the pointer is good only as long as
        // the file lives.
        TagLib::Ogg::XiphComment* comment = nullptr;
        if (opus) {
            auto* f = new TagLib::Ogg::Opus::File(name.constData());
            comment = f->tag();
            file.reset(f);
        } else {
            auto* f = new TagLib::Ogg::Vorbis::File(name.constData());
            comment = f->tag();
            file.reset(f);
        }
        comment->setProperties(CommonProperties(true));
        comment->addPicture(FlacCover());
        return file->save();
    }
    case Source::Aiff: {
        if (!WriteSoundFile(path, tone, SoundFileKind::Aiff))
            return false;
        TagLib::RIFF::AIFF::File file(name.constData());
        file.tag()->setProperties(CommonProperties(false));
        AddId3Cover(file.tag());
        return file.save();
    }
    case Source::WavId3: {
        if (!WriteBytes(path, MakeWav(tone)))
            return false;
        TagLib::RIFF::WAV::File file(name.constData());
        file.ID3v2Tag()->setProperties(CommonProperties(false));
        AddId3Cover(file.ID3v2Tag());
        // Saves the id3 chunk alone, so this row cannot pass by reading LIST/INFO instead.
        return file.save(TagLib::RIFF::WAV::File::ID3v2);
    }
    case Source::WavInfo: {
        if (!WriteBytes(path, MakeWav(tone)))
            return false;
        TagLib::RIFF::WAV::File file(name.constData());
        // Sets neither an album artist nor a cover, and the data row for this kind expects
        // neither.
        TagLib::RIFF::Info::Tag* info = file.InfoTag();
        info->setFieldText("INAM", Tl(kTitle));
        info->setFieldText("IART", "The Artist");
        info->setFieldText("IPRD", "The Album");
        info->setFieldText("ICRD", "2024");
        info->setFieldText("IGNR", "Rock");
        info->setFieldText("ITRK", "3/12");
        // Saves LIST/INFO alone, the counterpart of the case above: the values must come from
        // these fields.
        return file.save(TagLib::RIFF::WAV::File::Info);
    }
    }
    return false;
}

// The chunks of a RIFF file after its 12-byte header: id → (offset of the body, size).
std::map<QByteArray, std::pair<qsizetype, uint32_t>> Chunks(const QByteArray& riff)
{
    std::map<QByteArray, std::pair<qsizetype, uint32_t>> chunks;
    // Starts behind "RIFF", the size and "WAVE", and goes on only while a full 8-byte chunk header
    // is left to read.
    for (qsizetype at = 12; at + 8 <= riff.size();) {
        const uint32_t size = qFromLittleEndian<uint32_t>(riff.constData() + at + 4);
        // The size is kept as stated, without padding. If an id occurs twice, the later chunk
        // replaces the earlier one.
        chunks[riff.mid(at, 4)] = {at + 8, size};
        // Chunks start at even offsets, so an odd body is followed by a pad byte that its size
        // does not count: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + qsizetype(size) + qsizetype(size % 2);
    }
    return chunks;
}

// An MP3 made from a tagged FLAC, its tags carried.
QString TaggedMp3()
{
    const QString mp3 = Path("tagged.mp3");
    // Made on the first call and reused afterwards. If tagging or encoding fails the result is an
    // empty string, which the caller has to check.
    if (!QFile::exists(mp3)) {
        Transcoder transcoder([](int) {});
        if (!WriteTaggedSource(Path("for-mp3.flac"), Source::Flac)
            || !transcoder.EncodeToMp3(Path("for-mp3.flac"), mp3, PlainEncoderSettings()))
            return {};
    }
    return mp3;
}

}  // namespace

Q_DECLARE_METATYPE(Source)

class TagsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QDir().mkpath(TestHome() + "/tags"); }

    void sourceTagsReachTheMp3_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<bool>("albumArtist");
        QTest::newRow("flac") << Source::Flac << "a.flac" << true << true;
        QTest::newRow("aiff") << Source::Aiff << "b.aiff" << true << true;
        QTest::newRow("ogg vorbis") << Source::OggVorbis << "c.ogg" << true << true;
        QTest::newRow("opus") << Source::Opus << "d.opus" << true << true;
        QTest::newRow("wav id3 chunk") << Source::WavId3 << "e.wav" << true << true;
        // The only row without cover and album artist, as its source has neither; the test then
        // requires that the MP3 has no such frames.
        QTest::newRow("wav list/info") << Source::WavInfo << "f.wav" << false << false;
    }
    void sourceTagsReachTheMp3()
    {
        QFETCH(Source, source);
        QFETCH(QString, name);
        QFETCH(bool, cover);
        QFETCH(bool, albumArtist);
        QVERIFY(WriteTaggedSource(Path(name), source));
        // The source's extension stays in the name, so "a.flac" becomes "a.flac.mp3" and the rows
        // cannot overwrite each other's output.
        const QString target = Path(name + ".mp3");
        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.EncodeToMp3(Path(name), target, PlainEncoderSettings());
        QVERIFY2(run, qPrintable(run.Reason()));

        const QByteArray targetName = QFile::encodeName(target);
        TagLib::MPEG::File mp3(targetName.constData());
        QVERIFY(mp3.hasID3v2Tag());
        TagLib::ID3v2::Tag* v2 = mp3.ID3v2Tag();
        // No version is set on this transcoder, so the line fixes what it writes by default.
        QCOMPARE(int(v2->header()->majorVersion()), 3);  // what every player reads
        QCOMPARE(Qs(v2->title()), kTitle);
        QCOMPARE(Qs(v2->artist()), QStringLiteral("The Artist"));
        QCOMPARE(Qs(v2->album()), QStringLiteral("The Album"));
        QCOMPARE(Qs(v2->genre()), QStringLiteral("Rock"));
        QCOMPARE(v2->year(), 2024u);
        QCOMPARE(Qs(v2->frameList("TRCK").front()->toString()), QStringLiteral("3/12"));
        // Checked both ways: TPE2 must be there when the source had an album artist and must not
        // be made up when it had none.
        QCOMPARE(v2->frameList("TPE2").isEmpty(), !albumArtist);
        const TagLib::ID3v2::FrameList pictures = v2->frameList("APIC");
        QCOMPARE(pictures.isEmpty(), !cover);
        if (cover) {
            const auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
            // The cast gives null for a frame of another type, so this has to pass before the
            // picture is read.
            QVERIFY(picture);
            QCOMPARE(QByteArray(picture->picture().data(), qsizetype(picture->picture().size())), kCover);
            QCOMPARE(Qs(picture->mimeType()), QStringLiteral("image/png"));
        }

        // The ID3v1 tag as the tag editor writes it: cut at 30 bytes, track and genre byte.
        Id3v1Fields fields;
        QVERIFY(ReadID3V1(fields, target));
        const ID3V1Texts texts = TextsOf(fields);
        // All 30 characters survive, "Ünïcode title, longer than thi", so the field holds one byte
        // per character. In UTF-8 the two accented letters would take two bytes each and the cut
        // would come earlier.
        QCOMPARE(texts.title, kTitle.left(30));
        QCOMPARE(texts.artist, QStringLiteral("The Artist"));
        QCOMPARE(texts.year, QStringLiteral("2024"));
        QCOMPARE(texts.track, 3);
        // ID3v1 stores the genre as an index into the list of names. The cast to uint8_t keeps an
        // index above 127 from turning negative.
        QCOMPARE(int(uint8_t(fields.genre)), int(GenreNames().indexOf("Rock")));

        // The tagged MP3 times and decodes as the same file without tags does.
        const QString plain = Path(name + ".plain.mp3");
        transcoder.SetCopyTags(false);
        QVERIFY(transcoder.EncodeToMp3(Path(name), plain, PlainEncoderSettings()));
        // The tags make the file larger, so an estimate that counted their bytes as audio would
        // differ here.
        QCOMPARE(GetEstimatedLength(target), GetEstimatedLength(plain));
        const Pcm decoded = DecodeMp3(target);
        QCOMPARE(decoded.samples, DecodeMp3(plain).samples);
        // The comparison with the plain file would miss an error common to both, so the length is
        // also held against the tone's own. The margin of 0.05 s is 2205 frames at 44.1 kHz, a
        // little less than two MP3 frames of 1152.
        QVERIFY2(std::abs(double(decoded.Frames()) / decoded.rate - 1.5) < 0.05,
                 qPrintable(QString::number(decoded.Frames())));
    }

    void mp3TagsReachTheWav()
    {
        const QString mp3 = TaggedMp3();
        QVERIFY(!mp3.isEmpty());
        const QString wav = Path("from-tagged.wav");
        Transcoder transcoder([](int) {});
        transcoder.SetDiagnostics(nullptr);
        const RunResult run = transcoder.DecodeToWav(mp3, wav);
        QVERIFY2(run, qPrintable(run.Reason()));

        const QByteArray bytes = ReadBytes(wav);
        const Pcm decoded = DecodeMp3(mp3);
        // Samples are 16 bits wide, two bytes each, over all channels.
        const uint32_t pcmBytes = uint32_t(decoded.samples.size() * 2);
        // The RIFF size counts everything after its own 8 bytes of id and size, so it has to
        // include the chunks added behind the samples.
        QCOMPARE(qFromLittleEndian<uint32_t>(bytes.constData() + 4), uint32_t(bytes.size() - 8));
        QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
        // The data size sits at offset 40 and must cover the samples only; were the tag chunks
        // counted too, players would play them as sound.
        QCOMPARE(qFromLittleEndian<uint32_t>(bytes.constData() + 40), pcmBytes);
        const auto chunks = Chunks(bytes);
        QVERIFY(chunks.count("LIST") && chunks.count("id3 "));
        // Chunks gives the offset of a body, hence the 8 for the LIST header after the 44-byte WAV
        // header and the samples. With 16-bit samples the data size is even, so no pad byte comes
        // between.
        QCOMPARE(chunks.at("LIST").first, 44 + qsizetype(pcmBytes) + 8);  // right behind the samples

        const QByteArray info = bytes.mid(chunks.at("LIST").first, chunks.at("LIST").second);
        QVERIFY(info.startsWith("INFO"));
        // The byte after the id is the low byte of the field's little-endian size, which counts
        // the terminating null: 39 characters are 41 bytes in UTF-8, so it is 42.
        QVERIFY(info.contains(QByteArray("INAM") + char(kTitle.toUtf8().size() + 1)));
        QVERIFY(info.contains(kTitle.toUtf8()));
        QVERIFY(info.contains("The Artist"));

        const QByteArray wavName = QFile::encodeName(wav);
        TagLib::RIFF::WAV::File file(wavName.constData());
        QVERIFY(file.hasID3v2Tag());
        QCOMPARE(Qs(file.ID3v2Tag()->title()), kTitle);
        QCOMPARE(file.ID3v2Tag()->frameList("APIC").size(), 1u);
        // The track left the FLAC as a number and a separate total, was joined in the MP3, and
        // must come through the second conversion unchanged.
        QCOMPARE(Qs(file.InfoTag()->fieldText("ITRK")), QStringLiteral("3/12"));

        // The samples read back unchanged past the new chunks.
        const Pcm read = ReadWav(wav);
        QCOMPARE(read.Frames(), decoded.Frames());
    }

    // The VBR header belongs in the first frame, which now starts behind the ID3v2 tag.
    void vbrHeaderFollowsTheId3v2Tag()
    {
        QVERIFY(WriteTaggedSource(Path("vbr.flac"), Source::Flac));
        EncoderSettings config = PlainEncoderSettings();
        config.vbr = 1;
        config.vbrHeader = 1;
        config.vbrQuality = 4;
        Transcoder transcoder([](int) {});
        QVERIFY(transcoder.EncodeToMp3(Path("vbr.flac"), Path("vbr.mp3"), config));
        const QByteArray bytes = ReadBytes(Path("vbr.mp3"));
        QVERIFY(bytes.startsWith("ID3"));
        // The tag size is stored in four bytes of seven bits each and leaves out the 10-byte tag
        // header. For example, size bytes 0, 0, 2, 1 mean 2 × 128 + 1 = 257, so the audio starts
        // at offset 267.
        const qsizetype audio = 10
                                + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 | (bytes[8] & 0x7f) << 7
                                   | (bytes[9] & 0x7f));
        // An MPEG frame starts with a sync pattern whose first byte is 0xff, so this confirms that
        // the computed offset hits a frame.
        QCOMPARE(uint8_t(bytes[audio]), uint8_t(0xff));
        // The 36 is made up of the 4-byte frame header and the side info.
        QCOMPARE(bytes.mid(audio + 36, 4), QByteArray("Xing"));  // MPEG-1 stereo: after 32 side-info bytes
        // The search runs from the start of the file, so this also rules out an earlier "Xing"
        // inside the tag.
        QVERIFY(bytes.indexOf("Xing") == audio + 36);
    }

    // A cover without any text goes into the ID3v2 tag only: an ID3v1 tag of empty fields
    // would say nothing.
    void coverAloneMakesNoId3v1Tag()
    {
        CarriedTags tags;
        tags.cover = kCover;
        // A cover alone counts as content; otherwise it could be dropped as if there were nothing
        // to carry.
        QVERIFY(!tags.IsEmpty());
        QVERIFY(Id3v1TagBytes(tags).isEmpty());
        // The byte after "ID3" is the major version, so these two lines show that the version
        // asked for ends up in the header.
        QVERIFY(Id3v2TagBytes(tags, Id3v2Version::V24).startsWith("ID3\x04"));
        QVERIFY(Id3v2TagBytes(tags, Id3v2Version::V23).startsWith("ID3\x03"));
        tags.SetText(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-6.20 dB"));
        QVERIFY(Id3v1TagBytes(tags).isEmpty());  // nor tags the ID3v1 tag has no field for
        tags.SetText(QStringLiteral("ARTIST"), QStringLiteral("Band"));
        // One field that ID3v1 has room for is enough to produce the tag, which has a fixed size
        // of 128 bytes.
        QCOMPARE(Id3v1TagBytes(tags).size(), 128);
    }

    void copyTagsOffOrNoTagsWritesNone_data()
    {
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<bool>("copy");
        // Two separate reasons for writing no tag: the copying is switched off, or there is
        // nothing to copy. Each row has only one of them.
        QTest::newRow("tagged, CopyTags off") << true << false;
        QTest::newRow("untagged, CopyTags on") << false << true;
    }
    void copyTagsOffOrNoTagsWritesNone()
    {
        QFETCH(bool, tagged);
        QFETCH(bool, copy);
        const QString flac = Path(tagged ? "off.flac" : "plain.flac");
        if (tagged)
            QVERIFY(WriteTaggedSource(flac, Source::Flac));
        else
            QVERIFY(WriteSoundFile(flac, Tone(440, 44100, 2, 1.0), SoundFileKind::Flac16));
        Transcoder transcoder([](int) {});
        transcoder.SetCopyTags(copy);
        transcoder.SetReplayGain(false);  // measured values are a tag of their own, tested apart
        transcoder.SetDiagnostics(nullptr);
        const QString mp3 = flac + ".mp3";
        QVERIFY(transcoder.EncodeToMp3(flac, mp3, PlainEncoderSettings()));
        const QByteArray mp3Bytes = ReadBytes(mp3);
        QVERIFY(!mp3Bytes.startsWith("ID3"));
        // An ID3v1 tag would fill the last 128 bytes of the file and begin with "TAG".
        QVERIFY(!mp3Bytes.right(128).startsWith("TAG"));

        // The MP3 just made has no tags, so with CopyTags off it would prove nothing about
        // decoding. That row decodes a tagged MP3 instead; the other row decodes its own untagged
        // output.
        const QString source = tagged ? TaggedMp3() : mp3;
        const QString wav = flac + ".wav";
        QVERIFY(transcoder.DecodeToWav(source, wav));
        const QByteArray wavBytes = ReadBytes(wav);
        // With nothing behind the samples, the data size is the whole file less the 44-byte
        // header. Any added chunk would break this equality.
        QCOMPARE(qFromLittleEndian<uint32_t>(wavBytes.constData() + 40), uint32_t(wavBytes.size() - 44));
        QCOMPARE(qFromLittleEndian<uint32_t>(wavBytes.constData() + 4), uint32_t(wavBytes.size() - 8));
    }
};

WENDRAKE_TEST(TagsTest)
#include "tags_test.moc"
