// The sound device's player on its own: a file plays to its end and says so. The window's tests
// steer a stand-in instead, so that none of them waits for audio to play.
#include "core/audio/media_player.h"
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
};

WENDRAKE_THREADED_TEST(MediaPlayerTest)
#include "media_player_test.moc"
