// The options sheet's "Output format" decides what the encode button makes, and the button says
// so; MP3 → WAV decodes any listed source but a WAV.
#include "core/audio/audio_source_reader.h"
#include "core/batch/batch_model.h"
#include "support/test_main.h"
#include "ui/options/formats_page.h"
#include "ui/options/options_sheet.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/status_line.h"
#include "window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace test;

namespace {

// Picks an output format on the options sheet's Formats page and presses OK.
void ChooseFormat(WindowFixture& f, int choice)
{
    // The timer is queued before EditOptions() because that call doesn't return until the sheet is
    // closed. The zero timeout fires in the sheet's own event loop, when activeModalWidget() can
    // find it. Queued after the call, it would come too late to press OK.
    QTimer::singleShot(0, [choice] {
        auto* sheet = qobject_cast<OptionsSheet*>(QApplication::activeModalWidget());
        // With no options sheet in front, nothing is chosen, and it is left to the caller's
        // comparison of outputFormat to notice.
        if (!sheet)
            return;
        sheet->Tabs()->setCurrentWidget(sheet->FormatsPage());
        sheet->FormatsPage()->FormatCombo()->setCurrentIndex(choice);
        sheet->accept();
    });
    f.conversions.EditOptions();
}

}  // namespace

// Drives the window as a user would: a source is listed and selected, an output format is set
// through the sheet or directly in the encoder configuration, and a conversion is started. The
// conversion runs on after the call that starts it, so each test waits with WaitForJob() before it
// looks at the finished files or the result text. Each test function call builds its own
// WindowFixture, but the chosen format can outlast it, so a test that depends on the format sets
// it first.
class FormatsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "choice" is both the row in the format combo and the value expected in outputFormat. An
    // empty "kind" marks the MP3 row: the progress text then expects "MP3", and the check with the
    // reader is skipped.
    void theSheetsFormatDecidesWhatTheEncodeButtonMakes_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("result");
        QTest::newRow("FLAC") << 1 << ".flac"
                              << "Convert to FLAC"
                              << "FLAC"
                              << "Select files: WAV \u2192 MP3 makes FLAC"
                              << "1 converted to FLAC";
        QTest::newRow("Opus") << 2 << ".opus"
                              << "Convert to Opus"
                              << "Opus"
                              << "Select files: WAV \u2192 MP3 makes Opus"
                              << "1 converted to Opus";
        QTest::newRow("Ogg Vorbis") << 3 << ".ogg"
                                    << "Convert to Ogg Vorbis"
                                    << "Ogg Vorbis"
                                    << "Select files: WAV \u2192 MP3 makes Ogg Vorbis"
                                    << "1 converted to Ogg Vorbis";
        // Comes after the other formats, so it also shows that the button gets its MP3 wording
        // back.
        QTest::newRow("MP3 as before") << 0 << ".mp3"
                                       << "Convert WAV to MP3"
                                       << ""
                                       << "Select files, then WAV \u2192 MP3 or MP3 \u2192 WAV"
                                       << "1 converted to MP3";
    }
    void theSheetsFormatDecidesWhatTheEncodeButtonMakes()
    {
        QFETCH(int, choice);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, hint);
        QFETCH(QString, result);
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav("Song.wav", 0.6));
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        QString accessibleName;
        // The name is read while the sheet is up and compared only after EditOptions() returns: a
        // failing QCOMPARE merely returns from the function it is in, which here would be the
        // lambda, leaving the sheet open. Capturing by reference is fine since the lambda runs
        // before this function ends.
        QTimer::singleShot(0, [choice, &accessibleName] {
            auto* sheet = qobject_cast<OptionsSheet*>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            sheet->Tabs()->setCurrentWidget(sheet->FormatsPage());
            QComboBox* format = sheet->FormatsPage()->FormatCombo();
            accessibleName = format->accessibleName();
            format->setCurrentIndex(choice);
            // Set in every row, so the bit rate has to be stored even when the chosen format isn't
            // Opus.
            sheet->FormatsPage()->OpusBitRateSpin()->setValue(96);
            sheet->accept();
        });
        f.conversions.EditOptions();
        QCOMPARE(accessibleName, QStringLiteral("Output format"));
        QCOMPARE(f.conversions.EncoderConfig().outputFormat, choice);
        QCOMPARE(f.conversions.EncoderConfig().opusBitRate, 96);
        SkinButton* button = f.dialog->Button(skin_layout::kIdWavToMp3);
        QCOMPARE(button->accessibleName(), name);
        // The skin's faces say MP3 whatever is chosen: the status line says what is made.
        const SkinStatusLine* line = f.dialog->StatusLine();
        QCOMPARE(line->State().text, hint);
        QVERIFY(line->State().hint);

        f.conversions.WavToMp3();
        // Read straight after the start, before waiting, so the count is still at zero: the FLAC
        // row expects "To FLAC: 0 of 1 files done". Only the beginning is compared, as more text
        // may follow.
        QVERIFY2(line->State().text.startsWith(
                     QStringLiteral("To %1: 0 of 1 files done").arg(kind.isEmpty() ? "MP3" : kind)),
                 qPrintable(line->State().text));
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(line->State().text, result);
        // The source's base name is kept and only the extension changes: Song.wav becomes
        // out/Song.flac in the FLAC row.
        const QString target = f.Folder() + "/out/Song" + extension;
        QVERIFY(QFileInfo::exists(target));
        if (!kind.isEmpty()) {
            platform::AudioSourceReader reader;
            QVERIFY(reader.Open(target));
            QCOMPARE(reader.KindName(), kind);
        }
        QCOMPARE(button->accessibleName(), name);  // again after the batch's Cancel
    }

    // A batch's result names the format it made; once another is chosen it would read as what
    // the button makes now, so the new format's hint takes its place. OK with the same format
    // keeps the result and its Show.
    void aFormatChangeReplacesTheLastResult_data()
    {
        // "hint" also settles the expected action: a hint has none, while a result that stays
        // keeps "Show".
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hint");
        QTest::newRow("to FLAC") << 1 << "Select files: WAV \u2192 MP3 makes FLAC" << true;
        QTest::newRow("MP3 again") << 0 << "1 converted to MP3" << false;
    }
    void aFormatChangeReplacesTheLastResult()
    {
        QFETCH(int, choice);
        QFETCH(QString, text);
        QFETCH(bool, hint);
        WindowFixture f;
        f.conversions.EncoderConfig().outputFormat = 0;  // MP3, whatever an earlier row saved
        f.lists.AddFileEntry(f.WriteWav("Song.wav", 0.3));
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        f.conversions.OutputOptions().SetOutputOpen(0);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        const SkinStatusLine* line = f.dialog->StatusLine();
        // Pins down the state before the sheet opens, so that a later mismatch can only come from
        // the format change.
        QCOMPARE(line->State().text, QStringLiteral("1 converted to MP3"));
        QVERIFY(!line->State().hint);

        ChooseFormat(f, choice);
        QCOMPARE(f.conversions.EncoderConfig().outputFormat, choice);
        QCOMPARE(line->State().text, text);
        QCOMPARE(line->State().hint, hint);
        QCOMPARE(line->State().action, hint ? QString() : QStringLiteral("Show"));
    }

    void mp3ToWavDecodesAnyListedSourceButAWav()
    {
        WindowFixture f;
        const QString wav = f.WriteWav("Take.wav", 0.5);
        // The same number as the Opus row of the sheet's combo, set here without opening the
        // sheet.
        f.conversions.EncoderConfig().outputFormat = 2;  // Opus
        f.lists.AddFileEntry(wav);
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        const QString opus = f.Folder() + "/Take.opus";
        QVERIFY(QFileInfo::exists(opus));
        f.lists.AddFileEntry(opus);
        // Take.wav was selected for the first batch. Clearing that leaves the Opus file, added
        // last and so found at rowCount() - 1, as the only source to decode.
        f.dialog->InputList()->clearSelection();
        f.dialog->InputList()->selectRow(f.dialog->InputList()->model()->rowCount() - 1);
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        // A folder of its own, because the decoded file is called Take.wav again and beside its
        // source it would meet the original.
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/wav");
        f.conversions.Mp3ToWav();
        QVERIFY(WaitForJob(*f.dialog));
        platform::AudioSourceReader back;
        QVERIFY(back.Open(f.Folder() + "/wav/Take.wav"));
        QCOMPARE(back.Kind(), QStringLiteral("WAV"));
        QCOMPARE(back.SampleRate(), 48000);  // Opus decodes at 48 kHz
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc include below has to stay: without it the
// meta-object code would be missing when linking.
WENDRAKE_THREADED_TEST(FormatsTest)
#include "formats_test.moc"
