// Sources that end before their header, container or last page says they do are told apart from
// whole ones: WAV and AIFF by their sound data chunk, MP3 by its Xing or Info header, Ogg Vorbis and Opus
// by their last page. Whole files of every writer here pass.
#include "core/convert/cut_source.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>
#include <QtEndian>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/cut/" + name;
}

enum class Made { Wav, Aiff, Vorbis, Opus, Mp3 };

// A one-second tone of that kind, as its writer makes it.
QByteArray Whole(Made kind)
{
    const Pcm tone = Tone(440, 48000, 2, 1.0);  // a rate every writer takes
    const QString path = Path("whole");
    bool ok = false;
    switch (kind) {
    case Made::Wav: return MakeWav(tone);
    case Made::Aiff: ok = WriteSoundFile(path, tone, SoundFileKind::Aiff); break;
    case Made::Vorbis: ok = WriteSoundFile(path, tone, SoundFileKind::OggVorbis); break;
    case Made::Opus: ok = WriteSoundFile(path, tone, SoundFileKind::OggOpus); break;
    case Made::Mp3: {
        EncoderSettings config = PlainEncoderSettings();
        config.vbrHeader = 1;  // as every MP3 the program writes to a file has it
        ok = EncodeToMp3(tone, path, config);
        break;
    }
    }
    return ok ? ReadBytes(path) : QByteArray();
}

// The bytes before an Ogg file's last page: a file cut where a page begins.
QByteArray BeforeLastPage(const QByteArray& ogg)
{
    return ogg.left(ogg.lastIndexOf("OggS"));
}

QByteArray WithDataSize(QByteArray wav, uint32_t size)
{
    const qsizetype at = wav.indexOf("data");
    qToLittleEndian(size, wav.data() + at + 4);
    return wav;
}

}  // namespace

class CutSourceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QDir(Path("")).removeRecursively();
        QDir().mkpath(Path(""));
    }

    void toldByTheirOwnHeaderOrPages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("kept");   // the share of the file kept; 1 is whole
        QTest::addColumn<QString>("says");  // empty: whole
        const QString chunk = QStringLiteral("data chunk declares");
        QTest::newRow("WAV whole") << int(Made::Wav) << "a.wav" << 1.0 << QString();
        QTest::newRow("WAV cut") << int(Made::Wav) << "a.wav" << 0.4 << chunk;
        QTest::newRow("WAV cut by a byte") << int(Made::Wav) << "a.wav" << -1.0 << chunk;
        QTest::newRow("AIFF whole") << int(Made::Aiff) << "a.aiff" << 1.0 << QString();
        QTest::newRow("AIFF cut") << int(Made::Aiff) << "a.aiff" << 0.5 << "sound data chunk declares";
        QTest::newRow("Vorbis whole") << int(Made::Vorbis) << "a.ogg" << 1.0 << QString();
        QTest::newRow("Vorbis cut in a page") << int(Made::Vorbis) << "a.ogg" << -1.0 << "in the middle of an Ogg page";
        QTest::newRow("Vorbis cut before its last page") << int(Made::Vorbis) << "a.ogg" << 0.0
                                                         << "without its last Ogg page";
        QTest::newRow("Opus whole") << int(Made::Opus) << "a.opus" << 1.0 << QString();
        QTest::newRow("Opus cut in half") << int(Made::Opus) << "a.opus" << 0.5 << "Ogg page";
        QTest::newRow("Opus cut before its last page") << int(Made::Opus) << "a.opus" << 0.0
                                                       << "without its last Ogg page";
        QTest::newRow("MP3 whole") << int(Made::Mp3) << "a.mp3" << 1.0 << QString();
        QTest::newRow("MP3 cut") << int(Made::Mp3) << "a.mp3" << 0.6 << "Info header declares";
        QTest::newRow("MP3 short of its last frame") << int(Made::Mp3) << "a.mp3" << 0.95 << "Info header declares";
    }
    // kept: 1 whole, 0 cut before the last Ogg page, -1 one byte short, else that share.
    void toldByTheirOwnHeaderOrPages()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(double, kept);
        QFETCH(QString, says);
        const QByteArray whole = Whole(Made(kind));
        QVERIFY(whole.size() > 1000);
        const QByteArray bytes = kept == 1.0   ? whole
                                 : kept == 0.0 ? BeforeLastPage(whole)
                                 : kept < 0    ? whole.chopped(1)
                                               : whole.left(qsizetype(double(whole.size()) * kept));
        QVERIFY(WriteBytes(Path(name), bytes));
        const QString detail = CutShortDetail(Path(name));
        if (says.isEmpty())
            QCOMPARE(detail, QString());
        else
            QVERIFY2(detail.contains(says), qPrintable(detail));
    }

    // The sizes are the file's own: what the chunk declares and what the file holds after it.
    void aWavSaysHowMuchIsMissing()
    {
        const QByteArray wav = MakeWav(Tone(440, 22050, 1, 1.0));  // 44100 bytes of samples
        QVERIFY(WriteBytes(Path("a.wav"), wav.left(wav.size() - 100)));
        QCOMPARE(CutShortDetail(Path("a.wav")), QStringLiteral("its data chunk declares 44100 bytes, the file holds 44000"));
    }

    // Files that do not say how long they are, or carry more after the audio, are whole.
    void wholeFilesOfOtherShapes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        const QByteArray wav = MakeWav(Tone(440, 22050, 1, 0.5));
        QTest::newRow("WAV with no size (a stream)") << WithDataSize(wav, 0xffffffffu).left(20000) << "a.wav";
        QTest::newRow("WAV with size 0") << WithDataSize(wav, 0).left(20000) << "a.wav";
        QTest::newRow("WAV with a chunk after its data")
            << wav + QByteArray("LIST\x04\0\0\0INFO", 12) << "a.wav";
        QTest::newRow("Vorbis with bytes after its last page")
            << Whole(Made::Vorbis) + QByteArray(128, 'T') << "a.ogg";
        QTest::newRow("no audio file") << QByteArray("just text, nothing more") << "a.wav";
    }
    void wholeFilesOfOtherShapes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QVERIFY(WriteBytes(Path(name), bytes));
        QCOMPARE(CutShortDetail(Path(name)), QString());
    }
};

WENDRAKE_TEST(CutSourceTest)
#include "cut_source_test.moc"
