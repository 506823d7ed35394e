// Where the audio of an MP3 file starts, as every reader of the file finds it: the length
// estimate (and `info`), the stream-start search (the decoder and the tag editor), and the
// decoder's output. An ID3v2 tag whose size bytes are not all sync-safe must not set them apart.
#include "core/io/log.h"
#include "core/convert/transcoder.h"
#include "core/mpeg/mp3_facts.h"
#include "core/mpeg/stream_start.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/audio_start/" + name;
}

QByteArray SyncSafe(uint32_t value)
{
    QByteArray bytes;
    for (int shift : {21, 14, 7, 0})
        bytes += char((value >> shift) & 0x7F);
    return bytes;
}

QByteArray BigEndian(uint32_t value)
{
    QByteArray bytes;
    for (int shift : {24, 16, 8, 0})
        bytes += char((value >> shift) & 0xFF);
    return bytes;
}

// An ID3v2.3 tag around body with the given size field.
QByteArray Tag(const QByteArray& sizeField, const QByteArray& body)
{
    return QByteArray("ID3\x03\x00\x00", 6) + sizeField + body;
}

// The size field of body, sync-safe, with the high bit set on one byte: masked, it still tells
// the tag's true size.
QByteArray SyncSafeWithHighBit(uint32_t value, int byte)
{
    QByteArray field = SyncSafe(value);
    field[byte] = char(uchar(field[byte]) | 0x80);
    return field;
}

QByteArray TextFrame(const QByteArray& text)
{
    return "TIT2" + BigEndian(uint32_t(text.size() + 1)) + QByteArray(2, '\0') + char(0) + text;
}

// Picture-like bytes: frame sync patterns appear, but no run of frames.
QByteArray Picture(int bytes)
{
    QByteArray picture(bytes, '\0');
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919) & 0xFF);
    return "APIC" + BigEndian(uint32_t(picture.size())) + QByteArray(2, '\0') + picture;
}

// A short MP3 carried inside the tag, as a GEOB frame holds one: real frames the audio does
// not start with.
QByteArray EmbeddedMp3()
{
    const QByteArray mp3 = ReadBytes(Path("embedded.mp3"));
    return "GEOB" + BigEndian(uint32_t(mp3.size())) + QByteArray(2, '\0') + mp3;
}

}  // namespace

class AudioStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(TestHome() + "/audio_start");
        InitLog();
        EncoderSettings gapless = PlainEncoderSettings();
        gapless.vbrHeader = 1;  // the Info tag carries the encoder delay and padding
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 2.0), Path("plain.mp3"), gapless));
        QVERIFY(EncodeToMp3(Tone(1000, 44100, 2, 0.5), Path("embedded.mp3"), PlainEncoderSettings()));
        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(transcoder.DecodeToWav(Path("plain.mp3"), Path("plain.wav")));
    }

    void everyReaderFindsTheSameStart_data()
    {
        QTest::addColumn<QByteArray>("tag");

        const QByteArray text = TextFrame("A title") + QByteArray(2000, '\0');
        QTest::newRow("sync-safe size") << Tag(SyncSafe(uint32_t(text.size())), text);

        const QByteArray picture = TextFrame("A title") + Picture(200000);
        QTest::newRow("high bit over a sync-safe size, large tag")
            << Tag(SyncSafeWithHighBit(uint32_t(picture.size()), 1), picture);

        const QByteArray carrying = TextFrame("A title") + EmbeddedMp3() + QByteArray(500, '\0');
        QTest::newRow("high bit over a sync-safe size, an MP3 inside the tag")
            << Tag(SyncSafeWithHighBit(uint32_t(carrying.size()), 3), carrying);

        // A writer that put a plain 32-bit size there: read 7 bits a byte it falls short of the
        // tag's end, and the search steps over the rest of the tag.
        const QByteArray title = TextFrame("A title");
        const QByteArray padded = title + QByteArray(0x4080 - title.size(), '\0');
        QTest::newRow("plain 32-bit size, last byte 0x80") << Tag(BigEndian(uint32_t(padded.size())), padded);
    }
    void everyReaderFindsTheSameStart()
    {
        QFETCH(QByteArray, tag);
        const QString mp3 = Path("tagged.mp3");
        QVERIFY(WriteBytes(mp3, tag + ReadBytes(Path("plain.mp3"))));
        const qint64 audio = tag.size();

        const Mp3Facts facts = DescribeMp3(mp3);  // the length estimate's scan, as `info` shows it
        QCOMPARE(qint64(facts.audioBegin), audio);
        QCOMPARE(facts.estimatedSeconds, DescribeMp3(Path("plain.mp3")).estimatedSeconds);

        QFile file(mp3);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(stream_start::AudioStart(file), std::optional<qint64>(audio));
        file.close();

        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(transcoder.DecodeToWav(mp3, Path("tagged.wav")));
        const Pcm decoded = ReadWav(Path("tagged.wav"));
        QCOMPARE(decoded.Frames(), ReadWav(Path("plain.wav")).Frames());
        QCOMPARE(decoded.samples, ReadWav(Path("plain.wav")).samples);
    }
};

WENDRAKE_TEST(AudioStartTest)
#include "audio_start_test.moc"
