/*
 * Tests the options sheet from its single controls up to what lands in the settings store. Records
 * go in through SetOutputOptions() and SetEncoderSettings(), the two pages show and edit them, and
 * accept() takes the edits over while reject() drops them. The encoder page has to be initialised
 * before its controls mean anything, either by opening its tab or by calling Initialise(). Most
 * tests drive a sheet of their own; those with a WindowFixture go through EditOptions(), which
 * runs the sheet modally, so the answer is queued beforehand. The settings store and the browse
 * handler are shared by the whole process: init() clears the first, and a test that installs the
 * second removes it again.
 */
#include "core/settings/settings.h"
#include "ui/options/general_page.h"
#include "ui/options/mp3_encode_page.h"
#include "ui/options/options_sheet.h"
#include "core/io/dialogs.h"
#include "core/settings/registry.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstring>

using namespace test;

namespace {

// Starts from the plain settings, which have VBR off, unlike a default EncoderSettings, which has
// it on. The mode is an int so that a test can store one outside the enum, such as 7.
EncoderSettings Config(uint32_t bitRate, uint32_t maxBitRate, int mode = 0, int quality = 0)
{
    EncoderSettings c = PlainEncoderSettings();
    c.bitRate = bitRate;
    c.maxBitRate = maxBitRate;
    c.mode = platform::ChannelMode(mode);
    c.vbrQuality = quality;
    return c;
}

// Answers the next modal dialog with OK or Cancel, after an optional change.
void AnswerNextSheet(bool ok, std::function<void(OptionsSheet&)> change = {})
{
    // Has to be called before EditOptions(), which does not return until the sheet is closed. The
    // zero timer fires once the modal loop runs, when the sheet is the active modal widget. The
    // change is made before accept() or reject(), so that the answer applies to it.
    QTimer::singleShot(0, [ok, change] {
        auto* sheet = qobject_cast<OptionsSheet*>(QApplication::activeModalWidget());
        QVERIFY(sheet);
        if (change)
            change(*sheet);
        ok ? sheet->accept() : sheet->reject();
    });
}

}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test and each data row starts as a new user, with no store. The whole folder goes, with
    // whatever else is in it, so the tests have to run with a config folder of their own.
    void init() { QDir(QFileInfo(platform::RegistryFilePath()).absolutePath()).removeRecursively(); }

    // The rates are written out here, not taken from the code under test, so a slip in its table
    // shows.
    void bitRateTable_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("kbps");
        const int rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        for (int p = 0; p < 14; ++p)
            QTest::addRow("%d", p) << p << rates[p];
    }
    // Checks both directions, so the two functions stay inverses over the slider's range: position
    // 8 gives 128, and 128 gives 8.
    void bitRateTable()
    {
        QFETCH(int, position);
        QFETCH(int, kbps);
        QCOMPARE(PositionToBitRate(position), kbps);
        QCOMPARE(BitRateToPosition(kbps), position);
    }

    // Outside its range PositionToBitRate() gives 0, which is no bit rate. BitRateToPosition()
    // also gives 0 for an unknown rate, but there 0 is a real position, that of 32 kbit/s, so its
    // result does not tell the two cases apart.
    void bitRateTableOutside()
    {
        QCOMPARE(PositionToBitRate(-1), 0);
        QCOMPARE(PositionToBitRate(14), 0);
        QCOMPARE(BitRateToPosition(100), 0);
    }

    void outputPageOpensAndWritesBack()
    {
        OutputSettings options;
        options.SetOutputOpt(kOutputBesideSource);
        options.SetOutputPath("/music/out");
        options.SetOutputOpen(1);
        options.SetPlaySound(0);
        OptionsSheet sheet("Options");
        sheet.SetOutputOptions(&options);
        GeneralOptionsPage* page = sheet.GeneralPage();
        QVERIFY(page->SameFolderRadio()->isChecked());
        QVERIFY(!page->PathEdit()->isEnabled());
        QVERIFY(!page->BrowseButton()->isEnabled());
        // Beside the sources the folder options are disabled but keep their values: the box stays
        // ticked and the path stays filled in, ready for when the other choice is made.
        QVERIFY(!page->OpenFolderCheck()->isEnabled());
        QVERIFY(page->OpenFolderCheck()->isChecked());
        QVERIFY(!page->SoundCheck()->isChecked());
        QCOMPARE(page->PathEdit()->text(), QStringLiteral("/music/out"));
        page->FolderRadio()->click();
        QVERIFY(page->PathEdit()->isEnabled());
        // The typed path has to survive a switch to the other choice and back, and is what
        // accept() stores.
        page->PathEdit()->setText("/typed");
        page->SameFolderRadio()->click();
        QVERIFY(!page->BrowseButton()->isEnabled());
        page->FolderRadio()->click();
        page->DeleteCheck()->setChecked(true);
        sheet.accept();
        QCOMPARE(options.OutputOpt(), 1);
        QCOMPARE(options.OutputPath(), QStringLiteral("/typed"));
        QCOMPARE(options.DeleteOriginal(), 1);
    }

    // Cancel, Escape or the sheet's close button leave the record exactly as it was, whatever
    // either page showed: a box ticked and then cancelled must not delete anyone's originals.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }
    void cancelChangesNothing()
    {
        QFETCH(bool, escape);
        // The handler answers in place of a real folder dialog, which would wait for a user.
        platform::InstallBrowseFolderHandler([](const QString&, const QString&) { return QStringLiteral("/picked"); });
        OutputSettings options;
        options.SetOutputOpt(kOutputToFolder);
        options.SetOutputPath("/music/out");
        // A copy of the whole record. Comparing against it at the end covers the fields that are
        // not checked by name.
        const OutputSettings before = options;
        OptionsSheet sheet("Options");
        sheet.SetOutputOptions(&options);
        // The sheet is shown so that Escape reaches a visible dialog and isVisible() has something
        // to tell afterwards.
        sheet.show();
        GeneralOptionsPage* page = sheet.GeneralPage();
        page->DeleteCheck()->setChecked(true);
        page->SameFolderRadio()->click();
        page->FolderRadio()->click();
        page->OnBrowse();
        QCOMPARE(page->PathEdit()->text(), QStringLiteral("/picked"));
        // Leaves the page on the choice that differs from the stored kOutputToFolder. Ending on
        // the stored one would prove nothing about cancelling.
        page->SameFolderRadio()->click();
        // Inverted instead of set, so that it is a change whatever the default is.
        page->SoundCheck()->setChecked(!page->SoundCheck()->isChecked());
        page->SimultaneousSpin()->setValue(5);
        page->NameByTagsCheck()->setChecked(true);
        page->CopyCoverCheck()->setChecked(true);
        // Opening the tab initialises the encoder page, so from here on both pages hold edits that
        // must be dropped.
        sheet.Tabs()->setCurrentIndex(1);
        QVERIFY(sheet.EncodePage()->Initialised());
        // Copying tags is edited on the encoder page but stored in the output record, so this page
        // too could alter the options being checked.
        sheet.EncodePage()->CopyTagsCheck()->setChecked(false);
        sheet.EncodePage()->ReplayGainCheck()->setChecked(false);
        sheet.EncodePage()->BitRateSlider()->setValue(2);
        if (escape)
            QTest::keyClick(&sheet, Qt::Key_Escape);
        else
            sheet.reject();
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        // The handler belongs to the process, not to the sheet; left in place it would answer for
        // later tests.
        platform::InstallBrowseFolderHandler({});
        QVERIFY(options == before);
        QCOMPARE(options.DeleteOriginal(), 0);
        QCOMPARE(options.OutputOpt(), int(kOutputToFolder));
        QCOMPARE(options.OutputPath(), QStringLiteral("/music/out"));
    }

    // 0 stands for automatic and is shown as a text with the number of workers it comes to. That
    // number depends on the machine, so the expected text is built with WorkerCountFor(0).
    void simultaneousConversionsControl()
    {
        OutputSettings options;
        OptionsSheet sheet("Options");
        sheet.SetOutputOptions(&options);
        QSpinBox* spin = sheet.GeneralPage()->SimultaneousSpin();
        QCOMPARE(spin->value(), 0);
        QCOMPARE(spin->text(), QStringLiteral("Automatic (%1)").arg(WorkerCountFor(0)));
        QCOMPARE(spin->maximum(), int(kMaxSimultaneousJobs));
        spin->setValue(3);
        QCOMPARE(spin->text(), QStringLiteral("3"));
        sheet.accept();
        QCOMPARE(options.SimultaneousJobs(), 3);

        options.SetSimultaneousJobs(500);  // a hand-edited store shows as the most there can be
        OptionsSheet again("Options");
        again.SetOutputOptions(&options);
        QCOMPARE(again.GeneralPage()->SimultaneousSpin()->value(), int(kMaxSimultaneousJobs));
    }

    // The naming pattern says at once what is wrong with it; one that cannot be used is not kept,
    // and unticking the box keeps the sources' names. The stored values come back.
    void namingByTags()
    {
        OutputSettings options;
        options.SetNamePattern(QStringLiteral("{artist}/{title}"));
        OptionsSheet sheet("Options");
        sheet.SetOutputOptions(&options);
        GeneralOptionsPage* page = sheet.GeneralPage();
        // The box has no value of its own in the record: a pattern that is not empty ticks it, and
        // unticking it stores an empty one.
        QVERIFY(page->NameByTagsCheck()->isChecked());
        QCOMPARE(page->PatternEdit()->text(), QStringLiteral("{artist}/{title}"));
        QVERIFY(page->PatternProblem()->text().isEmpty());
        page->PatternEdit()->setText(QStringLiteral("{composer}"));
        QVERIFY2(page->PatternProblem()->text().contains("unknown field {composer}"),
                 qPrintable(page->PatternProblem()->text()));
        // OK is blocked only while the box is ticked over a bad pattern, as the next steps show.
        QVERIFY(!sheet.OkButton()->isEnabled());
        page->NameByTagsCheck()->setChecked(false);  // no pattern: nothing to put right
        QVERIFY(sheet.OkButton()->isEnabled());
        // {composer} is still in the field, so the page is in its refused state again.
        page->NameByTagsCheck()->setChecked(true);
        page->CopyCoverCheck()->setChecked(true);
        // Called directly, accept() gets past the disabled button, so the page itself has to hold
        // back the bad pattern. The other edit, the cover box, is still taken over.
        sheet.accept();
        QCOMPARE(options.NamePattern(), QStringLiteral("{artist}/{title}"));  // the bad one is not kept
        QCOMPARE(options.CopyCover(), 1);
        // init() has removed the store, so its key is made before anything is saved to it.
        CreateSettingsKey();
        QVERIFY(SaveOutputOptions(options));

        OutputSettings loaded = LoadOutputOptions().ValueOr(OutputSettings());
        QCOMPARE(loaded.NamePattern(), QStringLiteral("{artist}/{title}"));
        QCOMPARE(loaded.CopyCover(), 1);
        OptionsSheet again("Options");
        again.SetOutputOptions(&loaded);
        again.GeneralPage()->NameByTagsCheck()->setChecked(false);
        QVERIFY(!again.GeneralPage()->PatternEdit()->isEnabled());
        again.accept();
        QCOMPARE(loaded.NamePattern(), QString());
    }

    void browseTakesTheFolderAtOnce()
    {
        // The folder is given only for the expected dialog title. Under another title the answer
        // is empty, which counts as cancelled, and the path check below fails.
        platform::InstallBrowseFolderHandler([](const QString& title, const QString&) {
            return title == "Choose Directory" ? QStringLiteral("/picked") : QString();
        });
        OutputSettings options;
        const QString before = options.OutputPath();
        OptionsSheet sheet("Options");
        sheet.SetOutputOptions(&options);
        sheet.GeneralPage()->OnBrowse();
        QCOMPARE(sheet.GeneralPage()->PathEdit()->text(), QStringLiteral("/picked"));
        platform::InstallBrowseFolderHandler([](const QString&, const QString&) { return QString(); });
        sheet.GeneralPage()->OnBrowse();  // cancelled: nothing changes
        QCOMPARE(sheet.GeneralPage()->PathEdit()->text(), QStringLiteral("/picked"));
        platform::InstallBrowseFolderHandler({});
        QCOMPARE(options.OutputPath(), before);  // the sheet is still open
        sheet.accept();
        QCOMPARE(options.OutputPath(), QStringLiteral("/picked"));
    }

    void encoderPageOpeningStates()
    {
        OptionsSheet sheet("Options");
        EncoderSettings config = Config(128, 320, 7, 2);
        sheet.SetEncoderSettings(config);
        Mp3OptionsPage* page = sheet.EncodePage();
        // The tab is not opened in this test, so the page is initialised by hand.
        page->Initialise();
        // Positions count from 0 at 32 kbit/s: 128 is number 8 and 320 is number 13, the last.
        QCOMPARE(page->BitRateSlider()->value(), 8);
        QCOMPARE(page->BitRateLabel()->text(), QStringLiteral("128 KBits"));
        QCOMPARE(page->MaxBitRateSlider()->value(), 13);
        QCOMPARE(page->MaxBitRateLabel()->text(), QStringLiteral("320 KBits"));
        QVERIFY(page->ModeRadio(1)->isChecked());  // 7 shows as Joint Stereo
        QCOMPARE(page->QualitySlider()->value(), 2);
        QCOMPARE(page->QualityLabel()->text(), QStringLiteral("2"));
        // The VBR/Info header is always written: its box shows so and cannot be changed.
        QVERIFY(page->VbrHeaderCheck()->isChecked());
        QVERIFY(!page->VbrHeaderCheck()->isEnabled());
        // Config() leaves VBR off, and the maximum only has a meaning with it on.
        QVERIFY(!page->MaxBitRateSlider()->isEnabled());
        page->VbrCheck()->click();
        QVERIFY(page->VbrHeaderCheck()->isChecked());
        QVERIFY(!page->VbrHeaderCheck()->isEnabled());
        QVERIFY(page->QualitySlider()->isEnabled());
        page->QualitySlider()->setValue(5);
        QCOMPARE(page->QualityLabel()->text(), QStringLiteral("5"));
        sheet.accept();
        EncoderSettings back;
        sheet.GetEncoderSettings(back);
        // With the page initialised, accept() stores what it shows, so the 7 has become joint
        // stereo. The encoder record is fetched from the sheet afterwards; it is not written into
        // the caller's own, as the output options are.
        QCOMPARE(back.mode, platform::ChannelMode::JointStereo);
        QCOMPARE(back.vbrQuality, 5);
        QCOMPARE(back.vbr, 1);
    }

    // The index is a place in VbrLabels(), so these rows fix the order of that array as well as
    // the texts. The values 320 and 2 come from the Config() call in the test.
    void vbrLabelsAreDrawnDisabledWithTheirSliders_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("maximum caption") << 0 << "Max Bit Rate";
        QTest::newRow("maximum value") << 1 << "320 KBits";
        QTest::newRow("quality caption") << 2 << "VBR Quality";
        QTest::newRow("quality value") << 3 << "2";
        QTest::newRow("quality hint") << 4 << "(9 = lowest, 0 = highest)";
    }
    void vbrLabelsAreDrawnDisabledWithTheirSliders()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        OptionsSheet sheet("Options");
        sheet.SetEncoderSettings(Config(128, 320, 1, 2));  // VBR off
        Mp3OptionsPage* page = sheet.EncodePage();
        page->Initialise();
        QLabel* label = page->VbrLabels()[size_t(index)];
        QCOMPARE(label->text(), text);
        QVERIFY(!label->isEnabled());
        // Drawn in the disabled text colour: its pixels hold that colour and not the normal one.
        auto holds = [](const QImage& image, QColor colour) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == colour)
                        return true;
            return false;
        };
        const QColor disabledText = label->palette().color(QPalette::Disabled, QPalette::WindowText);
        const QColor normalText = label->palette().color(QPalette::Active, QPalette::WindowText);
        // Both image checks need two different colours; with a palette where they are equal they
        // would say nothing.
        QVERIFY(disabledText != normalText);
        const QImage off = label->grab().toImage();
        QVERIFY(holds(off, disabledText));
        QVERIFY(!holds(off, normalText));
        // Ticking VBR has to enable the label and repaint it, so the picture is taken anew.
        page->VbrCheck()->click();
        QVERIFY(label->isEnabled());
        QVERIFY(holds(label->grab().toImage(), normalText));
    }

    // The push goes one way. Raising the bit rate to 256 takes a maximum of 192 along, even with
    // VBR off, but lowering the maximum leaves the bit rate where it is.
    void bitRateAboveTheMaximumPushesIt()
    {
        OptionsSheet sheet("Options");
        sheet.SetEncoderSettings(Config(128, 192));
        Mp3OptionsPage* page = sheet.EncodePage();
        page->Initialise();
        page->BitRateSlider()->setValue(BitRateToPosition(256));
        QCOMPARE(page->MaxBitRateSlider()->value(), BitRateToPosition(256));
        QCOMPARE(page->BitRateLabel()->text(), QStringLiteral("256 KBits"));
        QCOMPARE(page->MaxBitRateLabel()->text(), QStringLiteral("256 KBits"));
        // Position 2 is 48 kbit/s, well under the bit rate of 256.
        page->MaxBitRateSlider()->setValue(2);  // the maximum may go below
        QCOMPARE(page->BitRateSlider()->value(), BitRateToPosition(256));
        QCOMPARE(page->MaxBitRateLabel()->text(), QStringLiteral("48 KBits"));
    }

    // VBR means variable: ticked with a maximum not above the bit rate, the maximum goes to 320
    // kbit/s; the page says the range a VBR encode will use.
    void vbrLiftsAMaximumNotAboveTheBitRate_data()
    {
        // "Not above" includes equal, hence the rows with 128 and 128 beside the one with 64 under
        // 192. In the last row 256 is already above 32 and must stay.
        QTest::addColumn<bool>("storedVbr");
        QTest::addColumn<uint>("bitRate");
        QTest::addColumn<uint>("maxBitRate");
        QTest::addColumn<int>("shownMaximum");
        QTest::addColumn<QString>("range");
        QTest::newRow("ticked, 128 to 128") << false << 128u << 128u << 320 << "VBR uses 128 to 320 KBits";
        QTest::newRow("ticked, 192 to 64") << false << 192u << 64u << 320 << "VBR uses 192 to 320 KBits";
        QTest::newRow("stored on, 128 to 128") << true << 128u << 128u << 320 << "VBR uses 128 to 320 KBits";
        QTest::newRow("ticked, 32 to 256 kept") << false << 32u << 256u << 256 << "VBR uses 32 to 256 KBits";
    }
    void vbrLiftsAMaximumNotAboveTheBitRate()
    {
        QFETCH(bool, storedVbr);
        QFETCH(uint, bitRate);
        QFETCH(uint, maxBitRate);
        QFETCH(int, shownMaximum);
        QFETCH(QString, range);
        OptionsSheet sheet("Options");
        EncoderSettings config = Config(bitRate, maxBitRate);
        config.vbr = storedVbr;
        sheet.SetEncoderSettings(config);
        Mp3OptionsPage* page = sheet.EncodePage();
        page->Initialise();
        // With VBR stored off, the page first shows the maximum as stored, and the click lifts it.
        // With VBR stored on there is no click: Initialise() has to lift it by itself.
        if (!storedVbr) {
            QCOMPARE(page->MaxBitRateSlider()->value(), BitRateToPosition(int(maxBitRate)));  // not yet
            QVERIFY(!page->RangeLabel()->isEnabled());
            page->VbrCheck()->click();
        }
        QCOMPARE(page->MaxBitRateSlider()->value(), BitRateToPosition(shownMaximum));
        QCOMPARE(page->MaxBitRateLabel()->text(), QStringLiteral("%1 KBits").arg(shownMaximum));
        QCOMPARE(page->RangeLabel()->text(), range);
        QVERIFY(page->RangeLabel()->isEnabled());
        sheet.accept();
        EncoderSettings back;
        sheet.GetEncoderSettings(back);
        // The lifted maximum is stored as well as shown, so the encode gets the range that the
        // label promised.
        QCOMPARE(back.maxBitRate, uint32_t(shownMaximum));
    }

    // Unticking VBR over a range that starts at the lowest rate gives a usable constant rate, not
    // 32 kbit/s; a rate the user moves to afterwards, or one stored above the floor, stays.
    void untickingVbrOverItsFloorGivesAConstantRate_data()
    {
        // 32 is the lowest rate in the table, a sensible lower end for VBR but a poor constant
        // rate, so it turns into 128. 160 is above the floor and is kept.
        QTest::addColumn<uint>("bitRate");
        QTest::addColumn<int>("shown");
        QTest::newRow("a new user's 32 to 320") << 32u << 128;
        QTest::newRow("160 to 320 kept") << 160u << 160;
    }
    void untickingVbrOverItsFloorGivesAConstantRate()
    {
        QFETCH(uint, bitRate);
        QFETCH(int, shown);
        OptionsSheet sheet("Options");
        EncoderSettings config = Config(bitRate, 320);
        config.vbr = 1;
        sheet.SetEncoderSettings(config);
        Mp3OptionsPage* page = sheet.EncodePage();
        page->Initialise();
        // VBR is stored on, so this click unticks it.
        page->VbrCheck()->click();
        QVERIFY(!page->VbrCheck()->isChecked());
        QCOMPARE(page->BitRateSlider()->value(), BitRateToPosition(shown));
        sheet.accept();
        EncoderSettings back;
        sheet.GetEncoderSettings(back);
        QCOMPARE(back.bitRate, uint32_t(shown));
        QCOMPARE(back.vbr, 0);
    }

    void rangeFollowsTheSliders()
    {
        OptionsSheet sheet("Options");
        // A default record has VBR on with 32 to 320, which is why the range needs no click first.
        sheet.SetEncoderSettings(EncoderSettings());  // a new user's
        Mp3OptionsPage* page = sheet.EncodePage();
        page->Initialise();
        QCOMPARE(page->RangeLabel()->text(), QStringLiteral("VBR uses 32 to 320 KBits"));
        page->MaxBitRateSlider()->setValue(BitRateToPosition(192));
        QCOMPARE(page->RangeLabel()->text(), QStringLiteral("VBR uses 32 to 192 KBits"));
        // 32 equals the bit rate, so it makes no range. The text names the 320 that is used
        // instead.
        page->MaxBitRateSlider()->setValue(BitRateToPosition(32));  // not above: 320 is used
        QCOMPARE(page->RangeLabel()->text(), QStringLiteral("VBR uses 32 to 320 KBits"));
    }

    void noReservoirBoxEditsItsSetting_data()
    {
        // The box shows the setting as it is, not inverted: ticked is 1. The two rows would catch
        // a page that mixed up the sense on loading or on saving.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("saved");
        QTest::newRow("off, ticked") << 0 << 1;
        QTest::newRow("on, unticked") << 1 << 0;
    }
    void noReservoirBoxEditsItsSetting()
    {
        QFETCH(int, stored);
        QFETCH(int, saved);
        OptionsSheet sheet("Options");
        EncoderSettings config;
        config.noReservoir = stored;
        sheet.SetEncoderSettings(config);
        Mp3OptionsPage* page = sheet.EncodePage();
        page->Initialise();
        QCOMPARE(page->NoReservoirCheck()->isChecked(), stored != 0);
        page->NoReservoirCheck()->click();
        sheet.accept();
        EncoderSettings back;
        sheet.GetEncoderSettings(back);
        QCOMPARE(back.noReservoir, saved);
    }

    // The window's encoder settings start as declared, so that a settings store that cannot be
    // opened still gives a new user's MP3 (VBR, joint stereo), never zeroed settings.
    void unusableConfigFolderLeavesTheDefaults()
    {
        // A plain file stands where the config folder should be, so no folder can be made under
        // it. This holds even for root, whom missing permissions would not stop.
        const QString notAFolder = QDir::tempPath() + "/wendrake-config-is-a-file";
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Kept to be put back below, since the tests that follow use the same environment.
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", notAFolder.toUtf8());
        EncoderSettings loaded;
        {
            // The braces end the window while the variable still points at the file, so its
            // closing meets the unusable folder too.
            WindowFixture f;
            loaded = f.conversions.EncoderConfig();
            QVERIFY(!QFile::exists(platform::RegistryFilePath()));  // no store could be made
        }
        qputenv("XDG_CONFIG_HOME", configHome);
        QFile::remove(notAFolder);
        QCOMPARE(loaded.mode, platform::ChannelMode::JointStereo);
        QCOMPARE(loaded.vbr, 1);
        QCOMPARE(loaded.bitRate, 32u);
        // Compares the whole record, so a field left at zero would show even if it is not among
        // those checked above.
        QCOMPARE(loaded, EncoderSettings());
    }

    // Runs three sheets in a row on one window: cancelled, accepted, and cancelled again to see
    // what the second one left. After each answer that matters, both the window's records and the
    // store are looked at.
    void okSavesBothRecordsCancelSavesNothing()
    {
        WindowFixture f;
        f.conversions.OutputOptions().SetOutputPath("/before");
        // Puts "/before" in the store first, so that the check after the cancelled sheet reads a
        // saved value and not a default.
        QVERIFY(SaveOutputOptions(f.conversions.OutputOptions()));
        const EncoderSettings before = f.conversions.EncoderConfig();
        AnswerNextSheet(false, [](OptionsSheet& sheet) {
            sheet.GeneralPage()->PathEdit()->setText("/typed-then-cancelled");
            // Initialises the encoder page, so that the slider holds a real edit when the sheet is
            // cancelled.
            sheet.Tabs()->setCurrentIndex(1);
            sheet.EncodePage()->BitRateSlider()->setValue(13);
        });
        f.conversions.EditOptions();
        QCOMPARE(f.conversions.OutputOptions().OutputPath(), QStringLiteral("/before"));
        QCOMPARE(f.conversions.EncoderConfig(), before);
        // 320 is what position 13 would have set. Had the settings started there, the comparison
        // above could not tell a dropped edit from a saved one.
        QVERIFY(before.bitRate != 320);
        OutputSettings stored = LoadOutputOptions().ValueOr(OutputSettings());
        QCOMPARE(stored.OutputPath(), QStringLiteral("/before"));

        AnswerNextSheet(true, [](OptionsSheet& sheet) {
            sheet.GeneralPage()->SoundCheck()->setChecked(false);
            sheet.Tabs()->setCurrentIndex(1);
            // Position 10 is 192 kbit/s.
            sheet.EncodePage()->BitRateSlider()->setValue(10);
            // The first flag box is the one stored as crc, checked at the end of the test.
            sheet.EncodePage()->FlagCheck(0)->setChecked(true);
            QVERIFY(sheet.EncodePage()->CopyTagsCheck()->isChecked());  // on for a new user
            sheet.EncodePage()->CopyTagsCheck()->setChecked(false);
            QComboBox* version = sheet.EncodePage()->Id3v2VersionBox();
            QCOMPARE(version->currentData().toInt(), 3);  // what a new user gets
            QCOMPARE(version->accessibleName(), QStringLiteral("ID3v2 version"));
            // Picked by the version number held as item data, so the order of the entries does not
            // matter.
            version->setCurrentIndex(version->findData(4));
        });
        f.conversions.EditOptions();
        QCOMPARE(f.conversions.EncoderConfig().bitRate, 192u);
        // Read back from the store, because the window's own record could be right without having
        // been saved.
        stored = LoadOutputOptions().ValueOr(OutputSettings());
        QCOMPARE(stored.PlaySound(), 0);
        QCOMPARE(stored.CopyTags(), 0);
        QCOMPARE(f.conversions.OutputOptions().CopyTags(), 0);
        QCOMPARE(stored.Id3v2Version(), 4);
        QCOMPARE(f.conversions.OutputOptions().Id3v2Version(), 4);
        // The stored choice is what the page shows next time.
        AnswerNextSheet(false, [](OptionsSheet& sheet) {
            sheet.Tabs()->setCurrentIndex(1);
            QCOMPARE(sheet.EncodePage()->Id3v2VersionBox()->currentData().toInt(), 4);
        });
        f.conversions.EditOptions();
        // This copy was loaded after the accepted sheet, which did not touch the path. It shows
        // that the text typed into the first, cancelled sheet did not come back with the later OK.
        QCOMPARE(stored.OutputPath(), QStringLiteral("/before"));
        const EncoderSettings saved = LoadEncoderSettings().ValueOr(PlainEncoderSettings());
        QCOMPARE(saved.bitRate, 192u);
        QCOMPARE(saved.crc, 1);
    }

    // The fault as a user met it: "Delete original file(s)" ticked and the folder choice changed,
    // then Cancel; the next batch keeps its source and writes where it did before.
    void cancelledSheetDeletesNoOriginal()
    {
        WindowFixture f;
        const QString wav = f.WriteWav("keep me.wav");
        f.lists.AddFileEntry(wav);
        const QString out = f.Folder() + "/out";
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(out);
        // Set explicitly, so that the test does not lean on the default.
        f.conversions.OutputOptions().SetDeleteOriginal(0);
        AnswerNextSheet(false, [](OptionsSheet& sheet) {
            sheet.GeneralPage()->DeleteCheck()->setChecked(true);
            sheet.GeneralPage()->SameFolderRadio()->click();
        });
        f.conversions.EditOptions();
        QCOMPARE(f.conversions.OutputOptions().DeleteOriginal(), 0);
        // The batch takes the selected rows, so the file is selected before it starts.
        f.dialog->InputList()->selectAll();
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        // The source is still there, the MP3 is in the folder chosen before the sheet, and none
        // lies beside the source, where the cancelled choice would have put it.
        QVERIFY(QFile::exists(wav));
        QVERIFY(QFile::exists(out + "/keep me.mp3"));
        QVERIFY(!QFile::exists(f.Folder() + "/keep me.mp3"));
    }

    void okWithoutTheEncoderTabSavesItUnchanged()
    {
        WindowFixture f;
        // An initialised page would turn mode 7 into joint stereo on OK. As this test does not
        // open the encoder tab, the record has to pass through unread.
        f.conversions.EncoderConfig() = Config(40, 256, 7, 9);  // values the page would change
        AnswerNextSheet(true);
        f.conversions.EditOptions();
        // As stored: loading would mend the mode, which is out of range.
        platform::RegKey key;
        QCOMPARE(key.Open(kSettingsKey, platform::KEY_READ), platform::ERROR_SUCCESS);
        // Starts from -1, so a value that is missing from the store shows up as -1 and is not
        // mistaken for a stored 0.
        auto stored = [&key](const char* name) {
            int32_t value = -1;
            uint32_t size = sizeof value;
            key.QueryValue(QString::fromLatin1(name), nullptr, &value, &size);
            return value;
        };
        QCOMPARE(stored("BitRate"), 40);
        QCOMPARE(stored("Mode"), 7);
        QCOMPARE(stored("VBRQuality"), 9);
    }

    // The sheet opens with the keyboard on the output choice, and the focus is drawn at once.
    void sheetShowsItsFocus_data()
    {
        QTest::addColumn<int>("outputOpt");
        QTest::newRow("beside the sources") << int(kOutputBesideSource);
        QTest::newRow("to a folder") << int(kOutputToFolder);
    }
    void sheetShowsItsFocus()
    {
        QFETCH(int, outputOpt);
        OutputSettings options;
        options.SetOutputOpt(outputOpt);
        OptionsSheet sheet("Options");
        sheet.SetOutputOptions(&options);
        sheet.show();
        // A widget takes the keyboard focus only in an active window, so the sheet is activated
        // before the focus is checked.
        QApplication::setActiveWindow(&sheet);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        // Of the two output choices the checked one gets the focus, so the expected button follows
        // the data row.
        QRadioButton* chosen = outputOpt == kOutputBesideSource ? sheet.GeneralPage()->SameFolderRadio()
                                                                : sheet.GeneralPage()->FolderRadio();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chosen));
        const QImage focused = chosen->grab().toImage();
        // Moves the focus away so that the same button can be drawn without it. Its checked state
        // does not change, so a difference between the pictures comes from the focus.
        sheet.OkButton()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(!chosen->hasFocus());
        QVERIFY2(chosen->grab().toImage() != focused, "the focused choice looks as it does without the focus");
    }

    // A complaint about the naming pattern is shown whole, however long, at any font size.
    void patternProblemIsShownWhole_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("9 points") << 9;
        QTest::newRow("14 points") << 14;
    }
    void patternProblemIsShownWhole()
    {
        QFETCH(int, pointSize);
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        OutputSettings options;
        OptionsSheet sheet("Options");
        // The font is set before the sheet is shown, so that its first layout is already made for
        // that size.
        sheet.setFont(font);
        sheet.SetOutputOptions(&options);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        GeneralOptionsPage* page = sheet.GeneralPage();
        page->NameByTagsCheck()->setChecked(true);
        // Names many fields, {composer} among them, which namingByTags() shows to be refused.
        page->PatternEdit()->setText(QStringLiteral("{composer}/{conductor}/{orchestra}/{movement}/{opus} - {title}"));
        QLabel* problem = page->PatternProblem();
        QVERIFY(problem->isVisible());
        // The text wraps, so the height it needs depends on the width it got; that is why
        // heightForWidth() is asked and not sizeHint(). The layout catches up with the new text in
        // the event loop, hence the wait.
        QTRY_VERIFY2(problem->height() >= problem->heightForWidth(problem->width()),
                     qPrintable(QStringLiteral("%1 of %2 pixels shown: %3")
                                    .arg(problem->height())
                                    .arg(problem->heightForWidth(problem->width()))
                                    .arg(problem->text())));
        // A label tall enough for its text could still run past the lower edge of the page.
        QVERIFY(problem->geometry().bottom() < page->height());
    }

    void pagesFitAtLargeFonts()
    {
        for (const int pointSize : {9, 14}) {
            QFont font = QApplication::font();
            font.setPointSize(pointSize);
            OptionsSheet sheet("Options");
            sheet.setFont(font);
            // Fills in the encoder page, so that its value labels are measured with their real
            // texts.
            sheet.EncodePage()->Initialise();
            // Lays the sheet out at the size its contents ask for, without showing it.
            sheet.adjustSize();
            // Finds the labels of both pages, whichever tab is open. A label narrower than its
            // hint would cut its text, and the failure message gives that text to find it by.
            for (QLabel* label : sheet.findChildren<QLabel*>())
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            for (QCheckBox* box : sheet.findChildren<QCheckBox*>())
                QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
        }
    }
};

WENDRAKE_TEST(OptionsTest)
#include "options_test.moc"
