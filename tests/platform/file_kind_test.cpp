#include "core/io/source_type.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QTest>

using namespace platform;
using namespace test;

Q_DECLARE_METATYPE(platform::SourceType)

namespace {

// A 10-byte ID3v2.3 header announcing a tag of `size` bytes after it, and the padding.
QByteArray Id3v2TagOfSize(int size)
{
    return QByteArray("ID3\x03\x00\x00\x00\x00", 8) + char(size >> 7) + char(size & 0x7f) + QByteArray(size, '\0');
}

const QByteArray kFrame("\xff\xfb\x90\x64", 4);  // MPEG 1 Layer III, 128 kbit/s, 44100 Hz

}  // namespace

class FileKindTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The content decides; the name only where the first bytes say nothing.
    void kindIsTheContentsFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<SourceType>("kind");
        QTest::addColumn<QString>("lie");
        const QByteArray wav = MakeWav(Tone(440, 8000, 1, 0.01));
        const QByteArray mp3 = kFrame + QByteArray(413, '\0') + kFrame;
        QTest::newRow("a WAV named .wav") << "a.wav" << wav << SourceType::Wav << QString();
        QTest::newRow("a WAV named .mp3") << "x.mp3" << wav << SourceType::Wav << "x.mp3 is a WAV file";
        QTest::newRow("an MP3 named .mp3") << "b.mp3" << mp3 << SourceType::Mp3 << QString();
        QTest::newRow("an MP3 named .WAV") << "y.WAV" << mp3 << SourceType::Mp3 << "y.WAV is an MP3 file";
        QTest::newRow("a tagged MP3 named .flac")
            << "t.flac" << Id3v2TagOfSize(40) + mp3 << SourceType::Mp3 << "t.flac is an MP3 file";
        QTest::newRow("a tagged FLAC named .mp3")
            << "f.mp3" << Id3v2TagOfSize(40) + "fLaC" + QByteArray(40, '\0') << SourceType::Flac << "f.mp3 is a FLAC file";
        QTest::newRow("an AIFF named .wav") << "c.wav" << QByteArray("FORM\0\0\0\x20" "AIFF", 12) + QByteArray(32, '\0')
                                            << SourceType::Aiff << "c.wav is an AIFF file";
        QTest::newRow("an RF64 named .wav") << "d.wav" << QByteArray("RF64\xff\xff\xff\xff" "WAVE", 12) + QByteArray(32, '\0')
                                            << SourceType::Wav << QString();
        // An MP3 may begin with junk the MPEG scan passes over: its name still says MP3.
        QTest::newRow("junk named .mp3") << "j.mp3" << QByteArray("junk").repeated(40) << SourceType::Mp3 << QString();
        QTest::newRow("junk named .txt") << "j.txt" << QByteArray("junk").repeated(40) << SourceType::Unknown
                                         << QString();
        QTest::newRow("empty named .wav") << "e.wav" << QByteArray() << SourceType::Wav << QString();
        // A reserved bit rate is no frame.
        QTest::newRow("a false sync named .aiff")
            << "s.aiff" << QByteArray("\xff\xfb\xf0\x64", 4) + QByteArray(40, '\0') << SourceType::Aiff << QString();
    }
    void kindIsTheContentsFirst()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(SourceType, kind);
        QFETCH(QString, lie);
        const QString path = TestHome() + "/" + name;
        QVERIFY(WriteBytes(path, bytes));
        QCOMPARE(KindOf(path), kind);
        QCOMPARE(NameLie(path, KindOf(path)), lie.isEmpty() ? QString() : TestHome() + "/" + lie);
    }

    // Every Ogg name takes every Ogg stream: ".ogg" holding Opus is no lie.
    void oggNamesTakeOggStreams()
    {
        const QString path = TestHome() + "/opus.ogg";
        QVERIFY(WriteSoundFile(path, Tone(440, 48000, 2, 0.1), SoundFileKind::OggOpus));
        QCOMPARE(KindOf(path), SourceType::Opus);
        QCOMPARE(NameLie(path, SourceType::Opus), QString());
        QCOMPARE(NameLie(path, SourceType::Wav), path + " is a WAV file");
    }
};

WENDRAKE_TEST(FileKindTest)
#include "file_kind_test.moc"
