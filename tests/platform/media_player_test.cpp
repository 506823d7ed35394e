// The sound device's player on its own: a file plays to its end and says so. The window's tests
// steer a stand-in instead, so that none of them waits for audio to play.
#include "core/audio/media_player.h"
#include "core/audio/pcm_part.h"
#include "core/mpeg/stream_end.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

using namespace test;

class MediaPlayerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shortFilePlaysToItsEnd_data()
    {
        QTest::addColumn<bool>("mp3");
        QTest::newRow("wav") << false;
        QTest::newRow("mp3") << true;
    }
    void shortFilePlaysToItsEnd()
    {
        QFETCH(bool, mp3);
        const QString folder = TestHome() + "/media-player";
        QDir().mkpath(folder);
        const QString path = folder + (mp3 ? "/short.mp3" : "/short.wav");
        const Pcm tone = Tone(440, 44100, 2, 0.2);
        QVERIFY(mp3 ? EncodeToMp3(tone, path, PlainEncoderSettings()) : WriteBytes(path, MakeWav(tone)));
        platform::MediaPlayer player;
        const Result<void> opened = player.Open(path, mp3 ? stream_end::Mp3StreamEnd(path) : -1);
        QVERIFY2(opened, qPrintable(opened.Reason()));
        QVERIFY2(player.LengthMs() >= 190 && player.LengthMs() <= 260, qPrintable(QString::number(player.LengthMs())));
        QVERIFY(!player.Finished());
        player.Play();
        // The device plays in its own time: a condition, bounded only against a hang.
        QTRY_VERIFY_WITH_TIMEOUT(player.Finished(), 30000);
        QVERIFY(player.PositionMs() >= player.LengthMs() - 30);
        player.Stop();
    }

    // A track of an album image reads its own part and nothing else, sample-exact at the
    // image's rate, and begins it again when rewound; the player's length is the track's.
    void aPartReadsOnlyItsFrames_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("firstFrame");
        QTest::addColumn<qint64>("frames");
        // In CD frames, 75 a second, over an 8000 Hz image of 2 s.
        QTest::newRow("a middle track") << qint64(40) << qint64(100) << qint64(4266) << qint64(10666 - 4266);
        QTest::newRow("the last track, to the end") << qint64(75) << qint64(-1) << qint64(8000) << qint64(8000);
    }
    void aPartReadsOnlyItsFrames()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, end);
        QFETCH(qint64, firstFrame);
        QFETCH(qint64, frames);
        const QString folder = TestHome() + "/media-player";
        QDir().mkpath(folder);
        const QString path = folder + "/ramp.wav";
        Pcm ramp{8000, 1, {}};
        for (int i = 0; i < 2 * 8000; ++i)
            ramp.samples.push_back(int16_t(i % 30000));
        QVERIFY(WriteBytes(path, MakeWav(ramp)));
        const platform::PlayedPart part{first, end, 75};
        Result<std::unique_ptr<platform::PcmSource>> whole = platform::OpenPcmSource(path);
        QVERIFY2(whole, qPrintable(whole.Reason()));
        Result<std::unique_ptr<platform::PcmSource>> cut = platform::PartOf(std::move(*whole), part);
        QVERIFY2(cut, qPrintable(cut.Reason()));
        platform::PcmSource& source = **cut;
        QCOMPARE(source.Frames(), frames);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int16_t> read(size_t(frames + 100));
            int64_t got = 0;
            while (const int64_t n = source.Read(read.data() + got, int64_t(read.size()) - got))
                got += n;
            QCOMPARE(got, frames);
            QCOMPARE(read.front(), int16_t(firstFrame % 30000));
            QCOMPARE(read[size_t(got - 1)], int16_t((firstFrame + frames - 1) % 30000));
            QVERIFY(source.Rewind());
        }
        platform::MediaPlayer player;
        const Result<void> opened = player.Open(path, -1, part);
        QVERIFY2(opened, qPrintable(opened.Reason()));
        QCOMPARE(player.LengthMs(), frames * 1000 / 8000);
    }

    void aPartPastTheEndIsRefused()
    {
        const QString path = TestHome() + "/media-player/short.wav";
        QDir().mkpath(TestHome() + "/media-player");
        QVERIFY(WriteBytes(path, MakeWav(Tone(440, 8000, 1, 1))));
        Result<std::unique_ptr<platform::PcmSource>> whole = platform::OpenPcmSource(path);
        QVERIFY(whole);
        QVERIFY(!platform::PartOf(std::move(*whole), {150, -1, 75}));
    }
};

WENDRAKE_THREADED_TEST(MediaPlayerTest)
#include "media_player_test.moc"
