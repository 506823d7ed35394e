// Where a stream of frames ends: bytes after the last frame are passed over, however many sync
// patterns they hold; a gap in the middle is crossed only where a run of frames follows it.
#include "fixtures.h"

#include "core/mpeg/stream_end.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

using namespace fixture;

namespace {

// Seeded random bytes: sync patterns, and now and then a header that decodes.
QByteArray Random(int bytes, quint32 seed)
{
    QByteArray junk(bytes, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(junk.data()), bytes / 4);
    return junk;
}

// A random run rich in frame-like bytes: sync and a valid header of the stream's shape every
// few hundred bytes, each followed by noise, so that none of them chains.
QByteArray FalseFrames(int count)
{
    QByteArray junk;
    for (int i = 0; i < count; ++i)
        junk += Frame(kMpeg1L3_128_Stereo).left(4) + Random(97 + i, quint32(i));
    return junk;
}

}  // namespace

Q_DECLARE_METATYPE(stream_end::StreamEnd)

class StreamEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void streamEndsWhereItsFramesStop_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("passedOver");
        const QByteArray music = Frames(kMpeg1L3_128_Stereo, 40);  // 417 bytes each
        const qint64 n = music.size();
        QTest::newRow("frames to the end") << music << n << qint64(0);
        QTest::newRow("500,000 random bytes after") << music + Random(500000, 1) << n << qint64(500000);
        QTest::newRow("junk without a sync") << music + Junk(3000) << n << qint64(3000);
        // (A header just where the next frame would begin is taken for one: headers alone cannot
        // tell it from the stream's own last frame.)
        QTest::newRow("false frames after")
            << music + Junk(1) + FalseFrames(50) << n << qint64(1 + FalseFrames(50).size());
        QTest::newRow("three zero bytes after") << music + QByteArray(3, 0) << n << qint64(3);
        QTest::newRow("last frame cut short")
            << music + Frame(kMpeg1L3_128_Stereo).left(200) << n + 200 << qint64(0);
        // A damaged stretch in the middle: the stream goes on where a run of frames follows.
        QTest::newRow("gap, then a run of frames")
            << music + Random(5000, 2) + Frames(kMpeg1L3_128_Stereo, 8) << n + 5000 + 8 * 417 << qint64(0);
        QTest::newRow("gap, then too short a run")
            << music + Random(5000, 2) + Frames(kMpeg1L3_128_Stereo, 3) + Random(4000, 3) << n
            << qint64(5000 + 3 * 417 + 4000);
        QTest::newRow("gap, then two frames that end the audio")
            << music + Junk(700) + Frames(kMpeg1L3_128_Stereo, 2) << n + 700 + 2 * 417 << qint64(0);
        QTest::newRow("frames of another shape after")
            << music + Frames(kMpeg1L3_128_Mono, 20) << n << qint64(20 * 417);
        const QByteArray freeFrame = QByteArray("\xFF\xFB\x00\x00", 4) + QByteArray(400, 0);
        QTest::newRow("free format is not walked")
            << freeFrame.repeated(10) + Random(3000, 4) << qint64(-1) << qint64(0);
    }
    void streamEndsWhereItsFramesStop()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, end);
        QFETCH(qint64, passedOver);
        QBuffer in(&bytes);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const qint64 limit = bytes.size();
        const stream_end::StreamEnd found = stream_end::FindStreamEnd(in, 0, limit);
        QCOMPARE(found.end, end < 0 ? limit : end);
        QCOMPARE(found.passedOver, passedOver);
        QCOMPARE(found.end + found.passedOver, limit);
    }

    // In a file the tags at its end are not junk: only what lies between the frames and them is.
    void tagsAtTheEndAreNotPassedOver_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<qint64>("passedOver");
        QTest::newRow("ID3v1") << Id3v1() << qint64(0);
        QTest::newRow("APE and ID3v1") << Ape(2000, 64, true) + Id3v1() << qint64(0);
        QTest::newRow("junk, then ID3v1") << Random(20000, 5) + Id3v1() << qint64(20000);
    }
    void tagsAtTheEndAreNotPassedOver()
    {
        QFETCH(QByteArray, tail);
        QFETCH(qint64, passedOver);
        const QByteArray head = Id3v2(300);
        const QByteArray music = Frames(kMpeg1L3_128_Stereo, 30);
        const QString path = Write("tagged.mp3", head + music + tail);
        const stream_end::StreamEnd found = stream_end::FindStreamEnd(path, head.size());
        QCOMPARE(found.end, qint64(head.size() + music.size()));
        QCOMPARE(found.passedOver, passedOver);
        QCOMPARE(stream_end::Mp3StreamEnd(path), found.end);
    }
};

WENDRAKE_TEST(StreamEndTest)
#include "stream_end_test.moc"
