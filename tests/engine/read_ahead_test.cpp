// A compressed source decoded on a thread of its own while the encoder takes its chunks: the MP3
// must be the one a single thread makes, byte for byte, and a read error must be told alike.
#include "core/audio/read_ahead.h"
#include "core/convert/transcoder.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <system_error>
#include <thread>

using namespace test;

Q_DECLARE_METATYPE(test::SoundFileKind)

namespace {

QString Path(const QString& name)
{
    QDir().mkpath(TestHome() + "/ahead");
    return TestHome() + "/ahead/" + name;
}

// Fails as std::thread does when the system has no thread left to give.
std::thread NoThread(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

RunResult Encode(const QString& source, const QString& target, bool ahead)
{
    Transcoder transcoder{Transcoder::ProgressSink{}};
    transcoder.SetReplayGain(false);
    transcoder.SetReadAhead(ahead);
    return transcoder.EncodeToMp3(source, target, PlainEncoderSettings());
}

}  // namespace

class ReadAheadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesAsOneThreadDoes_data()
    {
        QTest::addColumn<SoundFileKind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("rate");
        QTest::newRow("FLAC 16-bit") << SoundFileKind::Flac16 << "flac" << 44100;
        QTest::newRow("FLAC 24-bit") << SoundFileKind::Flac24 << "flac" << 96000;
        QTest::newRow("Ogg Vorbis") << SoundFileKind::OggVorbis << "ogg" << 44100;
        QTest::newRow("Opus") << SoundFileKind::OggOpus << "opus" << 48000;
    }
    void encodesAsOneThreadDoes()
    {
        QFETCH(SoundFileKind, kind);
        QFETCH(QString, suffix);
        QFETCH(int, rate);
        const QString source = Path("tone." + suffix);
        QVERIFY(WriteSoundFile(source, Tone(523, rate, 2, 3.3), kind));
        QVERIFY(Encode(source, Path("one.mp3"), false));
        QVERIFY(Encode(source, Path("two.mp3"), true));
        const QByteArray one = ReadBytes(Path("one.mp3"));
        QVERIFY(one.size() > 10000);
        QVERIFY(one == ReadBytes(Path("two.mp3")));
    }

    // The chunks, one after another, are the source's samples; the end is told again and again.
    // When no thread can be started (EAGAIN at the system's limit), the chunks are read on the
    // taker's thread, the same ones in the same order: never an exception out of the run.
    void handsOverEveryChunkInOrder_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("threadFails");
        QTest::newRow("one waiting") << 1 << false;
        QTest::newRow("three waiting") << 3 << false;
        QTest::newRow("no thread to be had") << 3 << true;
    }
    void handsOverEveryChunkInOrder()
    {
        QFETCH(int, depth);
        QFETCH(bool, threadFails);
        const Pcm source = Tone(440, 44100, 2, 1.1);
        QVERIFY(WriteSoundFile(Path("chunks.flac"), source, SoundFileKind::Flac16));
        platform::AudioSourceReader reader;
        QVERIFY(reader.Open(Path("chunks.flac")));
        std::vector<int16_t> taken;
        {
            ReadAhead<int16_t> ahead(reader, 1000, size_t(depth), threadFails ? NoThread : StartThread);
            QCOMPARE(ahead.Ahead(), !threadFails);
            for (;;) {
                const auto chunk = ahead.Next();
                QVERIFY(chunk.frames >= 0);
                if (chunk.frames == 0)
                    break;
                taken.insert(taken.end(), chunk.samples, chunk.samples + chunk.frames * 2);
            }
            QCOMPARE(ahead.Next().frames, 0);
        }
        QVERIFY(taken == source.samples);
    }

    // A FLAC file damaged midway fails with the same reason either way.
    void tellsAReadErrorAlike()
    {
        QVERIFY(WriteSoundFile(Path("damaged.flac"), Tone(440, 44100, 2, 4), SoundFileKind::Flac16));
        QByteArray flac = ReadBytes(Path("damaged.flac"));
        for (qsizetype i = flac.size() / 2; i < flac.size() / 2 + 4000; ++i)
            flac[i] = char(0x55);
        QVERIFY(WriteBytes(Path("damaged.flac"), flac));
        const RunResult one = Encode(Path("damaged.flac"), Path("damaged-one.mp3"), false);
        const RunResult two = Encode(Path("damaged.flac"), Path("damaged-two.mp3"), true);
        QVERIFY(!one);
        QVERIFY(!two);
        QCOMPARE(two.Reason(), one.Reason());
        QVERIFY(!QFile::exists(Path("damaged-two.mp3")));

        // Read on the taker's thread, the same reason again.
        platform::AudioSourceReader reader;
        QVERIFY(reader.Open(Path("damaged.flac")));
        ReadAhead<int16_t> here(reader, 4096, 8, NoThread);
        QVERIFY(!here.Ahead());
        ReadAhead<int16_t>::Chunk chunk;
        do
            chunk = here.Next();
        while (chunk.frames > 0);
        QCOMPARE(chunk.frames, -1);
        QVERIFY2(one.Reason().endsWith(": " + here.ErrorText()), qPrintable(one.Reason() + " / " + here.ErrorText()));
        QCOMPARE(here.Next().frames, -1);  // the error stays, as the end does
    }
};

WENDRAKE_THREADED_TEST(ReadAheadTest)
#include "read_ahead_test.moc"
