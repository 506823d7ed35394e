// What an encoding run changed in the audio is handed back as notes, for the command line's
// standard error and the window's row: a rate no MP3 carries, more than two channels, a source
// that ends before its header says.
#include "core/io/log.h"
#include "core/convert/transcoder.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/notes/" + name;
}

}  // namespace

class AudioNotesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Path with an empty name gives the notes folder itself, which must exist before a test
        // writes its FLAC files there.
        QDir().mkpath(Path(""));
        InitLog();
    }

    void changesAreNoted_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("statedFrames");  // what STREAMINFO says; 0: the truth
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("nothing changed") << 44100 << 2 << 0 << QStringList{};
        QTest::newRow("4 channels") << 44100 << 4 << 0 << QStringList{"mixed down to stereo from 4 channels"};
        QTest::newRow("96 kHz")
            << 96000 << 1 << 0
            << QStringList{"resampled to 48000 Hz from 96000 Hz, the nearest rate an MP3 can carry"};
        // The header claims 40000 frames, 5 s at 8000 Hz, while the test writes 12000, 1.5 s,
        // which the note shows in whole seconds as 0:01. The rate and the two channels need no
        // note of their own.
        QTest::newRow("header says more")
            << 8000 << 2 << 8000 * 5
            << QStringList{
                   "shorter than its header: converted to its last sample at 0:01, its header says 0:05"};
        // The lists are compared in order, so the mixdown note must come before the resampling
        // one.
        QTest::newRow("all at once")
            << 96000 << 6 << 0
            << QStringList{"mixed down to stereo from 6 channels",
                           "resampled to 48000 Hz from 96000 Hz, the nearest rate an MP3 can carry"};
    }
    void changesAreNoted()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, statedFrames);
        QFETCH(QStringList, notes);
        FlacFormat format;
        format.rate = rate;
        format.channels = channels;
        // The three values in the name give each row its own source file, while out.mp3 is shared
        // by the rows.
        const QString flac = Path(QStringLiteral("%1-%2-%3.flac").arg(rate).arg(channels).arg(statedFrames));
        // One and a half times the rate gives 1.5 s of tone whatever the rate: 144000 frames at
        // 96000 Hz, 12000 at 8000 Hz.
        QVERIFY(WriteFlac(flac, FlacTone(440, format, rate + rate / 2, 0.3), format));
        // Only the stated length is changed, after the file is written, so the audio still ends
        // where it did.
        if (statedFrames > 0)
            QVERIFY(WriteBytes(flac, WithStatedFrames(ReadBytes(flac), uint64_t(statedFrames))));
        Transcoder transcoder([](int) {});
        const RunResult run = transcoder.EncodeToMp3(flac, Path("out.mp3"), PlainEncoderSettings());
        QVERIFY2(run.Ok(), qPrintable(run.Reason()));
        QStringList said;
        for (const RunNote& note : transcoder.TakeNotes()) {
            QCOMPARE(note.kind, RunNote::Kind::Note);
            said << note.text;
        }
        QCOMPARE(said, notes);
        QVERIFY(transcoder.TakeNotes().empty());  // handed over once
    }

    // A later run starts without the notes of the one before.
    void eachRunHasItsOwnNotes()
    {
        FlacFormat quad;
        quad.channels = 4;
        QVERIFY(WriteFlac(Path("quad.flac"), FlacTone(440, quad, 44100, 0.3), quad));
        FlacFormat stereo;
        QVERIFY(WriteFlac(Path("stereo.flac"), FlacTone(440, stereo, 44100, 0.3), stereo));
        // Both runs must share this transcoder, and the notes must not be taken between them: the
        // four-channel run leaves a mixdown note, and only the start of the stereo run can have
        // cleared it by the final check.
        Transcoder transcoder([](int) {});
        QVERIFY(transcoder.EncodeToMp3(Path("quad.flac"), Path("quad.mp3"), PlainEncoderSettings()).Ok());
        QVERIFY(transcoder.EncodeToMp3(Path("stereo.flac"), Path("stereo.mp3"), PlainEncoderSettings()).Ok());
        QVERIFY(transcoder.TakeNotes().empty());
    }
};

WENDRAKE_TEST(AudioNotesTest)
#include "audio_notes_test.moc"
