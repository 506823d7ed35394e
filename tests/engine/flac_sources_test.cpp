// FLAC sources read by libFLAC: every depth from 4 to 32 bits with exact lengths and levels, a
// stream that does not state its length, one that states too much, the MD5 in STREAMINFO, and
// tags from a file TagLib refuses.
#include "core/io/log.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/target_check.h"
#include "core/convert/transcoder.h"
#include "core/audio/audio_source_reader.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <taglib/fileref.h>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/flac/" + name;
}

qsizetype LogSize()
{
    return ReadBytes(LogPath()).size();
}

QByteArray LogSince(qsizetype from)
{
    return ReadBytes(LogPath()).mid(from);
}

bool Encode(const QString& source, const QString& target, QString* error = nullptr)
{
    Transcoder transcoder([](int) {});
    const RunResult run = transcoder.EncodeToMp3(source, target, PlainEncoderSettings());
    if (error)
        *error = run.Reason();
    return run.Ok();
}

double Mp3Seconds(const QString& path)
{
    const Pcm mp3 = DecodeMp3(path);
    return mp3.rate > 0 ? double(mp3.Frames()) / mp3.rate : 0.0;
}

const QByteArray kCover = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'c');

}  // namespace

class FlacSourcesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(Path(""));
        InitLog();
    }

    // libsndfile took 8, 16 and 24 bits only; every sample must arrive as it was, at full scale.
    void everyDepth_data()
    {
        QTest::addColumn<int>("bits");
        for (int bits : {4, 8, 12, 16, 20, 24, 32})
            QTest::addRow("%d bits", bits) << bits;
    }
    void everyDepth()
    {
        QFETCH(int, bits);
        FlacFormat format;
        format.bits = bits;
        constexpr int64_t kFrames = 44100 + 1237;  // no whole number of blocks
        const std::vector<int32_t> samples = FlacTone(440, format, kFrames, 0.5);
        const QString flac = Path(QStringLiteral("depth%1.flac").arg(bits));
        QVERIFY(WriteFlac(flac, samples, format));

        platform::AudioSourceReader reader;
        QVERIFY2(reader.Open(flac), qPrintable(reader.ErrorText()));
        QCOMPARE(reader.BitsPerSample(), bits);
        QCOMPARE(reader.Frames(), kFrames);
        QCOMPARE(reader.SourcePrecision(), bits <= 16 ? platform::AudioSourceReader::Precision::Int16
                                                      : platform::AudioSourceReader::Precision::Int32);
        std::vector<int32_t> read(size_t(kFrames + 100) * 2);
        int64_t total = 0;
        for (int64_t n; (n = reader.ReadFrames(read.data() + total * 2, 4096)) > 0;)
            total += n;
        QCOMPARE(total, kFrames);
        for (size_t i = 0; i < samples.size(); ++i)
            if (read[i] != int32_t(uint32_t(samples[i]) << (32 - bits)))
                QFAIL(qPrintable(QStringLiteral("sample %1: %2 for %3").arg(i).arg(read[i]).arg(samples[i])));

        const QString mp3 = Path(QStringLiteral("depth%1.mp3").arg(bits));
        QString error;
        QVERIFY2(Encode(flac, mp3, &error), qPrintable(error));
        QVERIFY(std::abs(Mp3Seconds(mp3) - double(kFrames) / 44100) < 0.05);
        const int peak = MaxAmplitude(DecodeMp3(mp3));
        QVERIFY2(std::abs(peak - 16384) < 16384 / 8, qPrintable(QString::number(peak)));
    }

    // Written as to a pipe: STREAMINFO states no length and no MD5. Every sample converts, and
    // the check before removing the source measures it by decoding it.
    void withoutAStatedLength()
    {
        FlacFormat format;
        format.stateLength = false;
        const QString flac = Path("unstated.flac");
        QVERIFY(WriteFlac(flac, FlacTone(440, format, 2 * 44100, 0.5), format));
        platform::AudioSourceReader reader;
        QVERIFY(reader.Open(flac));
        QVERIFY(!reader.FramesStated());
        const qsizetype from = LogSize();
        QString error;
        QVERIFY2(Encode(flac, Path("unstated.mp3"), &error), qPrintable(error));
        QVERIFY(std::abs(Mp3Seconds(Path("unstated.mp3")) - 2.0) < 0.05);
        QVERIFY(!LogSince(from).contains("ends after"));
        QCOMPARE(CheckTarget(flac, Path("unstated.mp3")).Reason(), QString());
    }

    // A header promising more than the file holds: what it holds converts, and the log says so.
    void statingTooLong()
    {
        FlacFormat format;
        const QString whole = Path("whole.flac");
        QVERIFY(WriteFlac(whole, FlacTone(440, format, 66150, 0.5), format));
        const QString flac = Path("too-long.flac");
        QVERIFY(WriteBytes(flac, WithStatedFrames(ReadBytes(whole), 4 * 66150)));
        const qsizetype from = LogSize();
        QString error;
        QVERIFY2(Encode(flac, Path("too-long.mp3"), &error), qPrintable(error));
        QVERIFY(std::abs(Mp3Seconds(Path("too-long.mp3")) - 1.5) < 0.05);
        const QByteArray log = LogSince(from);
        QVERIFY2(log.contains(flac.toUtf8() + " ends after 0:01, its header says 0:06"), log.constData());
        QCOMPARE(CheckTarget(flac, Path("too-long.mp3")).Reason(), QString());
    }

    // A stream whose frames change their format from STREAMINFO's is refused with the change
    // named: read at the first format, the rest would come out at the wrong speed, scale or
    // length while the run says it succeeded.
    void aFormatChangeWithinTheStreamIsRefused_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sample rate") << 22050 << 16 << 2 << "its sample rate changes from 44100 Hz to 22050 Hz";
        QTest::newRow("bit depth") << 44100 << 24 << 2 << "its bit depth changes from 16 to 24 bits";
        QTest::newRow("channels") << 44100 << 16 << 1 << "its channels change from 2 to 1";
    }
    void aFormatChangeWithinTheStreamIsRefused()
    {
        QFETCH(int, rate);
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(QString, reason);
        // As a stream written to a pipe: no length or MD5 to give the change away.
        FlacFormat first;
        first.stateLength = false;
        FlacFormat second = first;
        second.rate = rate;
        second.bits = bits;
        second.channels = channels;
        QVERIFY(WriteFlac(Path("first.flac"), FlacTone(440, first, 44100, 0.5), first));
        QVERIFY(WriteFlac(Path("second.flac"), FlacTone(440, second, rate, 0.5), second));
        const QString flac = Path("changing.flac");
        QVERIFY(WriteBytes(flac, ReadBytes(Path("first.flac")) + AudioFramesOf(ReadBytes(Path("second.flac")))));
        QString error;
        QVERIFY(!Encode(flac, Path("changing.mp3"), &error));
        QVERIFY2(error.startsWith("Cannot read the FLAC file " + flac + ": " + reason + " within the stream, at 0:01"),
                 qPrintable(error));
        QVERIFY(!QFile::exists(Path("changing.mp3")));
        // Each half alone converts.
        QVERIFY(Encode(Path("second.flac"), Path("second.mp3")));
    }

    // Audio that does not match its MD5 fails the run, and the check, with the reason.
    void md5Mismatch()
    {
        FlacFormat format;
        const QString whole = Path("md5.flac");
        QVERIFY(WriteFlac(whole, FlacTone(440, format, 44100, 0.5), format));
        QByteArray bytes = ReadBytes(whole);
        bytes[26] = char(bytes[26] ^ 0x5a);  // STREAMINFO's MD5 starts at offset 26
        const QString flac = Path("bad-md5.flac");
        QVERIFY(WriteBytes(flac, bytes));
        QString error;
        QVERIFY(!Encode(flac, Path("bad-md5.mp3"), &error));
        QVERIFY2(error.contains("Cannot read the FLAC file " + flac + ": ") && error.contains("MD5"),
                 qPrintable(error));
        QVERIFY(!QFile::exists(Path("bad-md5.mp3")));
        QVERIFY(Encode(whole, Path("md5.mp3")));
        QVERIFY(CheckTarget(flac, Path("md5.mp3")).Reason().contains("MD5"));
    }

    void messagesNameTheKind()
    {
        QVERIFY(WriteBytes(Path("no-streaminfo.flac"), QByteArray("fLaC\x84\0\0\0", 8)));
        QString error;
        QVERIFY(!Encode(Path("no-streaminfo.flac"), Path("no-streaminfo.mp3"), &error));
        QVERIFY2(error.startsWith("Cannot read the FLAC file " + Path("no-streaminfo.flac") + ": "), qPrintable(error));
        QVERIFY2(!error.contains("WAV"), qPrintable(error));
    }

    // TagLib refuses a file with an empty metadata block of a reserved type; the FLAC tools and
    // libFLAC do not, and its tags and cover still travel.
    void tagsBesideAReservedBlock()
    {
        FlacFormat format;
        format.comments = {{"TITLE", "Reserved"}, {"ARTIST", "Block"}, {"TRACKNUMBER", "3"}};
        format.cover = kCover;
        const QString tagged = Path("tagged.flac");
        QVERIFY(WriteFlac(tagged, FlacTone(440, format, 44100, 0.5), format));
        const QString flac = Path("reserved.flac");
        QVERIFY(WriteBytes(flac, WithMetadataBlock(ReadBytes(tagged), 10, {})));
        {
            const TagLib::FileRef ref(QFile::encodeName(flac).constData(), false);
            QVERIFY(ref.isNull() || !ref.file()->isValid());  // the fault this mends
        }
        const CarriedTags tags = ReadCarriedTags(flac);
        QCOMPARE(tags.Text("TITLE"), QString("Reserved"));
        QCOMPARE(tags.Text("ARTIST"), QString("Block"));
        QCOMPARE(tags.Text("TRACKNUMBER"), QString("3"));
        QCOMPARE(tags.cover, kCover);
        QVERIFY(Encode(flac, Path("reserved.mp3")));
        QCOMPARE(ReadCarriedTags(Path("reserved.mp3")).Text("TITLE"), QString("Reserved"));
    }

    // Tags that cannot be read are not dropped in silence: beside the reserved block TagLib
    // refuses, a picture block whose MIME type runs past its end, which libFLAC's metadata
    // interface refuses; the audio still converts.
    void unreadableTagsAreLogged()
    {
        FlacFormat format;
        const QString plain = Path("plain.flac");
        QVERIFY(WriteFlac(plain, FlacTone(440, format, 44100, 0.5), format));
        QByteArray bytes = WithMetadataBlock(ReadBytes(plain), 10, {});
        bytes = WithMetadataBlock(bytes, 6, QByteArray("\0\0\0\3\x7f\xff\xff\xff", 8));
        const QString flac = Path("unreadable-tags.flac");
        QVERIFY(WriteBytes(flac, bytes));
        const qsizetype from = LogSize();
        QString error;
        QVERIFY2(Encode(flac, Path("unreadable-tags.mp3"), &error), qPrintable(error));
        QVERIFY2(LogSince(from).contains("The tags of " + flac.toUtf8() + " cannot be read: "),
                 LogSince(from).constData());
    }
};

WENDRAKE_TEST(FlacSourcesTest)
#include "flac_sources_test.moc"
