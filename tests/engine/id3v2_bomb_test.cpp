// Compressed ID3v2 frames that inflate to gigabytes, and tags that claim to be huge, are dropped
// before TagLib parses them; every other frame of the tag still arrives, and the audio converts.
#include "core/tags/id3v2_prescan.h"
#include "core/io/log.h"
#include "core/tags/tag_transfer.h"
#include "core/convert/transcoder.h"
#include "support/audio.h"
#include "support/id3v2_bytes.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>
#include <QtEndian>

using namespace test;
using id3v2_prescan::Verdict;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/bomb/" + name;
}

}  // namespace

// Two levels are tested here. The first test hands raw tag bytes to Scan and checks its verdict.
// The other two put such tags into real files and check what ReadCarriedTags, and in one case the
// transcoder, make of them.
class Id3v2BombTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(TestHome() + "/bomb");
        // The log has to be open before the first row runs, since one test looks for a line added
        // to it.
        InitLog();
    }

    void scanDropsWhatWouldInflateTooFar_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("dropped");
        // A TXXX body is an encoding byte (0 for Latin-1), the description, a zero byte and the
        // value, here 1 + 4 + 1 + 3000 = 3006 bytes.
        const QByteArray txxx = char(0) + QByteArray("note") + char(0) + QByteArray(3000, 'x');
        for (int major : {3, 4}) {
            const QString v = QStringLiteral("ID3v2.%1: ").arg(major);
            QTest::newRow(qPrintable(v + "plain frames"))
                << Tag(major, Title(major, "A") + Frame(major, "TXXX", txxx)) << int(Verdict::Action::Keep)
                << QStringList();
            QTest::newRow(qPrintable(v + "a small compressed frame"))
                << Tag(major,
                       Title(major, "A") + CompressedFrame(major, "TXXX", Compressed(txxx), txxx.size()))
                << int(Verdict::Action::Keep) << QStringList();
            // The frame declares 10 bytes but inflates to 1024 MiB, so a check of the declared
            // size alone would let it through. The title behind it, renamed to TPE1 (an id of the
            // same length, so the frame stays well formed), gives the scan something to step on to
            // after the drop.
            QTest::newRow(qPrintable(v + "a frame inflating to 1 GiB"))
                << Tag(major, Title(major, "A") + CompressedFrame(major, "TXXX", ZerosInflatingTo(1024), 10)
                                  + Title(major, "after").replace("TIT2", "TPE1"))
                << int(Verdict::Action::Replace)
                << QStringList{"a compressed TXXX frame that inflates past 16 MiB"};
            // Declared and real size agree at 15 << 20 = 15728640 bytes, below the limit of
            // 16777216.
            QTest::newRow(qPrintable(v + "a frame just under 16 MiB"))
                << Tag(major, CompressedFrame(major, "TXXX", ZerosInflatingTo(15), 15 << 20))
                << int(Verdict::Action::Keep) << QStringList();
            // Five frames of 15 MiB each: the fifth would take the tag past 64 MiB.
            QTest::newRow(qPrintable(v + "frames that inflate past the tag's limit together"))
                << Tag(major, CompressedFrame(major, "TXXX", ZerosInflatingTo(15), 15 << 20).repeated(5))
                << int(Verdict::Action::Replace)
                << QStringList{"a compressed TXXX frame that takes the tag past 64 MiB"};
        }
        // Only the header is huge: a single title frame follows it. A synchsafe size holds seven
        // bits in each byte, and 200 MiB is 100 times 2^21, so its four bytes are 100, 0, 0, 0.
        // The length 6 is given because the literal contains zero bytes.
        QTest::newRow("a header claiming 200 MiB")
            << QByteArray("ID3\x03\x00\x00", 6) + Synchsafe(200 << 20) + Title(3, "A")
            << int(Verdict::Action::Drop)
            << QStringList{"an ID3v2 tag of 200 MiB, over the 64 MiB a tag may have"};
    }
    void scanDropsWhatWouldInflateTooFar()
    {
        QFETCH(QByteArray, tag);
        QFETCH(int, action);
        QFETCH(QStringList, dropped);
        const Verdict verdict = id3v2_prescan::Scan(tag);
        QCOMPARE(int(verdict.action), action);
        QCOMPARE(verdict.dropped, dropped);
        if (verdict.action == Verdict::Action::Replace) {
            QCOMPARE(verdict.replacement.size(), tag.size());  // nothing after the tag moves
            // The row of five frames has no title, so the title is required only where the input
            // had one.
            QVERIFY(verdict.replacement.contains("TIT2") || !tag.contains("TIT2"));
            // One TXXX frame fewer shows that the scan took out the offender and left its
            // neighbours, four of them in the row of five.
            QCOMPARE(verdict.replacement.count("TXXX"), tag.count("TXXX") - 1);
        }
    }

    // The bomb in an MP3's tag and in a WAV's id3 chunk: the other tags still arrive, the log
    // says what was dropped, and the audio converts.
    void bombIsDroppedWhereverTagLibWouldMeetIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("MP3") << "bomb.mp3";
        QTest::newRow("WAV id3 chunk") << "bomb.wav";
    }
    void bombIsDroppedWhereverTagLibWouldMeetIt()
    {
        QFETCH(QString, name);
        const QByteArray tag = BombTag();
        const Pcm tone = Tone(440, 44100, 2, 0.5);
        QByteArray bytes;
        if (name.endsWith(".mp3")) {
            QVERIFY(EncodeToMp3(tone, Path("plain.mp3"), PlainEncoderSettings()));
            bytes = tag + ReadBytes(Path("plain.mp3"));
        } else {
            QByteArray chunk = "id3 " + QByteArray(4, '\0') + tag;
            // A RIFF chunk's size counts neither its 8-byte header nor the pad byte that keeps the
            // next chunk at an even offset. A tag of 101 bytes would be stored with size 101 in a
            // chunk of 110 bytes.
            qToLittleEndian<quint32>(quint32(tag.size()), chunk.data() + 4);
            if (tag.size() % 2)
                chunk += '\0';
            bytes = MakeWav(tone, chunk);
        }
        QVERIFY(WriteBytes(Path(name), bytes));
        // The log keeps the lines of earlier rows, so only what is added beyond this size counts.
        const qsizetype logBefore = ReadBytes(LogPath()).size();
        const CarriedTags tags = ReadCarriedTags(Path(name));
        QCOMPARE(tags.Text("TITLE"), QStringLiteral("Still here"));
        QVERIFY(!tags.properties.contains("NOTE"));
        QVERIFY(ReadBytes(LogPath()).mid(logBefore).contains(
            "Dropped from the tags of " + Path(name).toUtf8()
            + ": a compressed TXXX frame that inflates past 16 MiB"));

        Transcoder transcoder(Transcoder::ProgressSink{});
        // The suffix is appended to the whole name, bomb.mp3 giving bomb.mp3.wav, so the output
        // never overwrites its source.
        const QString out = Path(name + (name.endsWith(".mp3") ? ".wav" : ".mp3"));
        const RunResult run = name.endsWith(".mp3")
                                  ? transcoder.DecodeToWav(Path(name), out)
                                  : transcoder.EncodeToMp3(Path(name), out, PlainEncoderSettings());
        QVERIFY2(run, qPrintable(run.Reason()));
        QCOMPARE(ReadCarriedTags(out).Text("TITLE"), QStringLiteral("Still here"));
    }

    // A tag over 64 MiB is left out whole, but not the ID3v1 tag at the file's end, nor a WAV's
    // chunks after its id3 chunk.
    void tagsBeyondAHugeTagStillArrive_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("MP3 with an ID3v1 tag") << "huge.mp3";
        QTest::newRow("WAV with a LIST chunk after") << "huge.wav";
    }
    void tagsBeyondAHugeTagStillArrive()
    {
        QFETCH(QString, name);
        const QByteArray huge = QByteArray("ID3\x03\x00\x00", 6) + Synchsafe(200 << 20) + Title(3, "Lost");
        const Pcm tone = Tone(440, 44100, 2, 0.3);
        QByteArray bytes;
        if (name.endsWith(".mp3")) {
            QVERIFY(EncodeToMp3(tone, Path("plain.mp3"), PlainEncoderSettings()));
            // An ID3v1 tag is the file's last 128 bytes: "TAG", then 124 bytes of text fields that
            // begin with the title, then the genre, where 0xff means none.
            bytes = huge + ReadBytes(Path("plain.mp3")) + "TAG" + QByteArray("Kept").leftJustified(124, '\0')
                    + '\xff';
        } else {
            // The chunk states its true length, and only the tag inside claims 200 MiB. The next
            // chunk can therefore be found by the chunk size, but not by the tag's.
            QByteArray id3 = "id3 " + QByteArray(4, '\0') + huge;
            qToLittleEndian<quint32>(quint32(huge.size()), id3.data() + 4);
            QByteArray info = "INFOINAM" + QByteArray(4, '\0') + QByteArray("Kept\0\0", 6);
            // INFO and INAM fill the first 8 bytes, so the size of the value goes to offset 8. It
            // is 6: "Kept" and two zeros.
            qToLittleEndian<quint32>(6, info.data() + 8);
            QByteArray list = "LIST" + QByteArray(4, '\0') + info;
            qToLittleEndian<quint32>(quint32(info.size()), list.data() + 4);
            bytes = MakeWav(tone, (id3.size() % 2 ? id3 + '\0' : id3) + list);
        }
        QVERIFY(WriteBytes(Path(name), bytes));
        QStringList dropped;
        const CarriedTags tags = ReadCarriedTags(Path(name), &dropped);
        QCOMPARE(dropped, QStringList{"an ID3v2 tag of 200 MiB, over the 64 MiB a tag may have"});
        QCOMPARE(tags.Text("TITLE"), QStringLiteral("Kept"));
    }
};

WENDRAKE_TEST(Id3v2BombTest)
#include "id3v2_bomb_test.moc"
