// A source goes only after its target is checked (it exists, opens, and plays as long as the
// source within 0.1 s), and then to the Trash, or deleted where there is no Trash.
#include "engine/target_check.h"
#include "engine/batch_job.h"
#include "engine/log.h"
#include "engine/transcoder.h"
#include "platform/audio_kinds.h"
#include "platform/file.h"
#include "platform/output_file.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/check/" + name;
}

QString TrashFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
}

// A converted pair: source and the target a run made of it.
ConvertedSource Convert(const QString& source, const QString& target)
{
    CTranscoder transcoder([](int) {});
    transcoder.SetDiagnostics(nullptr);
    const bool ok = platform::IsMp3Name(source)
                        ? transcoder.DecodeMp3ToWav(source, target)
                        : transcoder.EncodeWavToMp3(source, target, DefaultEncoderConfig());
    if (!ok)
        return {};
    return {source, target, platform::IdentityOf(target), std::nullopt};
}

}  // namespace

class TargetCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QDir(Path("")).removeRecursively();
        QDir().mkpath(Path(""));
        QDir(TrashFolder()).removeRecursively();
        InitLog();
    }

    // Real conversions pass at every rate, including low ones where the encoder's delay is long.
    void conversionsPass_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("toMp3");
        QTest::newRow("44.1 kHz stereo to mp3") << 44100 << 2 << true;
        QTest::newRow("8 kHz mono to mp3") << 8000 << 1 << true;
        QTest::newRow("44.1 kHz stereo mp3 to wav") << 44100 << 2 << false;
        QTest::newRow("8 kHz mono mp3 to wav") << 8000 << 1 << false;
    }
    void conversionsPass()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, toMp3);
        const Pcm tone = Tone(440, rate, channels, 2.0);
        QString source = Path("s.wav");
        if (toMp3) {
            QVERIFY(WriteBytes(source, MakeWav(tone)));
        } else {
            source = Path("s.mp3");
            QVERIFY(EncodeToMp3(tone, source, DefaultEncoderConfig()));
        }
        const ConvertedSource converted = Convert(source, Path(toMp3 ? "t.mp3" : "t.wav"));
        QVERIFY(converted.written);
        QCOMPARE(TargetCheckProblem(converted.source, converted.target), QString());
    }

    void badTargetsKeepTheirSource_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "remove"
                                 << "is missing";
        QTest::newRow("not audio") << "garbage"
                                   << "cannot be read back";
        QTest::newRow("cut short") << "truncate"
                                   << "plays";
    }
    void badTargetsKeepTheirSource()
    {
        QFETCH(QString, damage);
        QFETCH(QString, said);
        QVERIFY(WriteBytes(Path("song.wav"), MakeWav(Tone(440, 44100, 2, 2.0))));
        ConvertedSource converted = Convert(Path("song.wav"), Path("song.mp3"));
        QVERIFY(converted.written);
        if (damage == "remove") {
            QVERIFY(QFile::remove(converted.target));
        } else {
            QByteArray bytes = ReadBytes(converted.target);
            bytes = damage == "garbage" ? QByteArray(bytes.size(), 'x') : bytes.left(bytes.size() / 2);
            QVERIFY(WriteBytes(converted.target, bytes));
        }
        converted.written = platform::IdentityOf(converted.target);  // the damage is its run's own
        const QString problem = TargetCheckProblem(converted.source, converted.target);
        QVERIFY2(problem.contains(said), qPrintable(problem));

        const qsizetype logBefore = ReadBytes(LogPath()).size();
        QVERIFY(!DeleteConvertedSource(converted));
        QVERIFY(QFile::exists(converted.source));
        QVERIFY(ReadBytes(LogPath()).mid(logBefore).contains("Kept " + converted.source.toUtf8() + ": "));
        QVERIFY(!QDir(TrashFolder() + "/files").exists() || QDir(TrashFolder() + "/files").isEmpty());
    }

    // The check the worker made is the one that counts.
    void workersCheckDecides()
    {
        QVERIFY(WriteBytes(Path("a.wav"), MakeWav(Tone(440, 44100, 2, 1.0))));
        ConvertedSource converted = Convert(Path("a.wav"), Path("a.mp3"));
        converted.checkProblem = QStringLiteral("its output plays 0.5 s, the original 1 s");
        QVERIFY(!DeleteConvertedSource(converted));
        QVERIFY(QFile::exists(converted.source));
        converted.checkProblem = QString();
        QVERIFY(DeleteConvertedSource(converted));
        QVERIFY(!QFile::exists(converted.source));
    }

    void goodTargetSendsTheSourceToTheTrash()
    {
        QVERIFY(WriteBytes(Path("keep me.wav"), MakeWav(Tone(440, 44100, 2, 1.0))));
        const QByteArray original = ReadBytes(Path("keep me.wav"));
        const ConvertedSource converted = Convert(Path("keep me.wav"), Path("keep me.mp3"));
        QVERIFY(DeleteConvertedSource(converted));
        QVERIFY(!QFile::exists(converted.source));
        QCOMPARE(ReadBytes(TrashFolder() + "/files/keep me.wav"), original);
        const QByteArray info = ReadBytes(TrashFolder() + "/info/keep me.wav.trashinfo");
        QVERIFY2(info.contains("Path="), info);
    }

    void withoutATrashTheSourceIsDeleted()
    {
        QVERIFY(WriteBytes(Path("b.wav"), MakeWav(Tone(440, 44100, 2, 1.0))));
        const ConvertedSource converted = Convert(Path("b.wav"), Path("b.mp3"));
        {
            // No Trash can be made below a data folder that is a plain file.
            ScopedUnusableFolder noData("XDG_DATA_HOME");
            QVERIFY(DeleteConvertedSource(converted));
        }
        QVERIFY(!QFile::exists(converted.source));
        QVERIFY(!QFile::exists(TrashFolder() + "/files/b.wav"));
        QVERIFY(QFile::exists(converted.target));
    }
};

WENDRAKE_TEST(TargetCheckTest)
#include "target_check_test.moc"
