#include "../window/window_fixture.h"
#include "skin/wav_list_ctrl.h"
#include "support/test_main.h"
#include "tageditor/id3_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace test;

namespace {

QString TaggedFile(const QString& name, char genre)
{
    const QString path = TestHome() + "/" + name;
    QByteArray tag = "TAG" + QByteArray("Song").leftJustified(30, '\0') + QByteArray(60, '\0') + "1984"
                     + QByteArray(30, '\0');
    tag.append(genre);
    WriteBytes(path, QByteArray(1000, 'a') + tag);
    return path;
}

}  // namespace

class TagEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithTheStoredFields_data()
    {
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("shown");
        QTest::newRow("255 selects nothing") << 255 << QString();
        QTest::newRow("125") << 125 << QStringLiteral("Dance Hall");
        QTest::newRow("7") << 7 << QStringLiteral("Hip-Top");
        QTest::newRow("0") << 0 << QStringLiteral("Blues");
    }
    void opensWithTheStoredFields()
    {
        QFETCH(int, genre);
        QFETCH(QString, shown);
        CID3Dlg dialog(TaggedFile("open.mp3", char(genre)), "Wendrake");
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Music Tag Editor"));
        QCOMPARE(dialog.TitleEdit()->text(), QStringLiteral("Song"));
        QCOMPARE(dialog.YearEdit()->text(), QStringLiteral("1984"));
        QCOMPARE(dialog.TitleEdit()->maxLength(), 30);
        QCOMPARE(dialog.YearEdit()->maxLength(), 4);
        QCOMPARE(dialog.GenreBox()->count(), 126);
        QCOMPARE(dialog.GenreBox()->currentText(), shown);
    }

    void genreBoxIsSortedAndRockIs17()
    {
        const QString path = TaggedFile("rock.mp3", 0);
        CID3Dlg dialog(path, "Wendrake");
        const int rock = dialog.GenreBox()->findText("Rock");
        QVERIFY(dialog.GenreBox()->findText("Reggae") < dialog.GenreBox()->findText("Retro"));
        QVERIFY(dialog.GenreBox()->findText("Retro") < rock);
        QCOMPARE(dialog.GenreBox()->itemText(0), QStringLiteral("A capella"));
        dialog.GenreBox()->setCurrentIndex(rock);
        dialog.accept();
        QCOMPARE(int(uchar(ReadBytes(path).back())), 17);
    }

    void okWithoutAGenreKeepsTheStoredByte()
    {
        const QString path = TaggedFile("keep.mp3", char(200));
        CID3Dlg dialog(path, "Wendrake");
        QCOMPARE(dialog.GenreBox()->currentIndex(), -1);
        dialog.TitleEdit()->setText("Renamed");
        dialog.accept();
        const QByteArray tag = ReadBytes(path).right(128);
        QCOMPARE(int(uchar(tag[127])), 200);
        QCOMPARE(tag.mid(3, 8), QByteArray("Renamed\0", 8));
    }

    void infoCommandChoosesOneEntry()
    {
        WindowFixture f;
        f.dialog->OnTagEditor();
        QCOMPARE(f.messages->Texts(), QStringList{"No file(s) selected."});
        const QString a = f.WriteWav("a.wav");
        f.dialog->AddFileEntry(a);
        f.dialog->AddFileEntry(f.WriteWav("b.wav"));
        f.dialog->InputList()->SetItemSelected(0, true);
        f.dialog->InputList()->SetItemSelected(1, true);
        f.dialog->OnTagEditor();
        QCOMPARE(f.messages->Texts().last(), QStringLiteral("Please select only one file."));
        f.dialog->InputList()->SetItemSelected(1, false);
        f.dialog->OnTagEditor();  // one WAV file: said why nothing opens
        QCOMPARE(f.messages->Texts().size(), 3);
        QCOMPARE(f.messages->Texts().last(), QStringLiteral("Only MP3 files carry ID3v1 tags."));

        // One MP3 in the output list and nothing in the input list: the editor opens for it.
        const QString mp3 = TaggedFile("out.mp3", 1);
        f.dialog->InputList()->SetItemSelected(0, false);
        f.dialog->OutputList()->InsertItem(0, mp3);
        f.dialog->OutputList()->SetItemData(0, mp3);
        f.dialog->OutputList()->SetItemSelected(0, true);
        QString opened;
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<CID3Dlg*>(QApplication::activeModalWidget());
            if (editor) {
                opened = editor->TitleEdit()->text();
                editor->reject();
            }
        });
        f.dialog->OnTagEditor();
        QCOMPARE(opened, QStringLiteral("Song"));
    }

    void shortFileIsReportedAndNothingOpens()
    {
        ScopedRecorder<MessageRecorder> messages;
        const QString path = TestHome() + "/tiny.mp3";
        WriteBytes(path, "tiny");
        CID3Dlg dialog(path, "Wendrake");
        QVERIFY(!dialog.Readable());
        QCOMPARE(messages->Texts().size(), 1);
        QVERIFY(messages->Texts()[0].startsWith(path + "\n"));
        QCOMPARE(ReadBytes(path), QByteArray("tiny"));
    }

    // The editor's file-error box is captioned like every box of the program.
    void fileErrorBoxCarriesTheWindowTitle()
    {
        WindowFixture f;
        const QString path = f.Folder() + "/tiny.mp3";
        QVERIFY(WriteBytes(path, "tiny"));
        f.dialog->AddFileEntry(path);
        f.dialog->InputList()->SetItemSelected(0, true);
        f.dialog->OnTagEditor();
        QCOMPARE(f.messages->Messages().size(), 1);
        QCOMPARE(f.messages->Messages()[0].caption, QStringLiteral("Wendrake"));
    }
};

WENDRAKE_TEST(TagEditorTest)
#include "tag_editor_test.moc"
