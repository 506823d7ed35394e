#include "../window/window_fixture.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "ui/tageditor/tag_editor_dialog.h"
#include "core/tags/tag_writer.h"
#include "ui/main/output_list_model.h"

#include "support/audio.h"
#include "support/id3v2_bytes.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <sys/stat.h>

using namespace test;

namespace {

QString TaggedFile(const QString& name, char genre)
{
    const QString path = TestHome() + "/" + name;
    QByteArray tag = "TAG" + QByteArray("Song").leftJustified(30, '\0') + QByteArray(60, '\0') + "1984"
                     + QByteArray(30, '\0');
    tag.append(genre);
    // Real MPEG audio in front: the editor opens nothing else, whatever its name.
    EncodeToMp3(Tone(440, 22050, 1, 0.2), path, PlainEncoderSettings());
    WriteBytes(path, ReadBytes(path) + tag);
    return path;
}

// Longer than an ID3v1 title field, so a value that went through ID3v1 is recognised by its cut at
// 30.
const QString kLongTitle = QStringLiteral("A title of more than thirty characters, kept whole");

// true asks TagLib for UTF-8, which is what fromStdString expects.
QString Qs(const TagLib::String& s)
{
    return QString::fromStdString(s.to8Bit(true));
}

// Gives the first frame with this id. A lost frame gives an empty string, so the comparisons with
// a text fail on it.
QString FrameText(TagLib::ID3v2::Tag* tag, const char* id)
{
    const TagLib::ID3v2::FrameList frames = tag->frameList(id);
    return frames.isEmpty() ? QString() : Qs(frames.front()->toString());
}

// An MP3 with an ID3v2.4 tag (as another program writes it: more frames than the editor knows, a
// picture) and an older ID3v1 tag that disagrees with it.
QString FileWithBothTags()
{
    const QString path = TestHome() + "/both.mp3";
    if (!EncodeToMp3(Tone(440, 44100, 2, 0.5), path, PlainEncoderSettings()))
        return {};
    {
        const QByteArray name = QFile::encodeName(path);
        TagLib::MPEG::File file(name.constData());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        tag->setTitle(TagLib::String(kLongTitle.toStdString(), TagLib::String::UTF8));
        tag->setArtist("Old Artist");
        tag->setGenre("Jazz");
        tag->setComment("From the shop");
        TagLib::PropertyMap more;
        more.insert("ALBUMARTIST", TagLib::StringList("The Band"));
        more.insert("TRACKNUMBER", TagLib::StringList("3/12"));
        more.insert("DATE", TagLib::StringList("2024-05-01"));
        tag->setProperties(tag->properties().merge(more));
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;  // the tag takes ownership
        picture->setPicture(TagLib::ByteVector("picture bytes"));
        tag->addFrame(picture);
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4))
            return {};
    }
    Id3v1Fields fields;
    if (!WriteID3V1(fields, path, {"Old v1 title", "v1 artist", "", "1999", ""}, 0))
        return {};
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
        TagEditorDialog dialog(TaggedFile("open.mp3", char(genre)), "Wendrake");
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
        TagEditorDialog dialog(path, "Wendrake");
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
        TagEditorDialog dialog(path, "Wendrake");
        QCOMPARE(dialog.GenreBox()->currentIndex(), -1);
        dialog.TitleEdit()->setText("Renamed");
        dialog.accept();
        const QByteArray tag = ReadBytes(path).right(128);
        QCOMPARE(int(uchar(tag[127])), 200);
        QCOMPARE(tag.mid(3, 8), QByteArray("Renamed\0", 8));
    }

    // Players show the ID3v2 tag: the editor opens with its values and OK brings what was changed
    // into it, leaving its other frames, its whole long title and the audio alone.
    void id3v2TagIsShownAndKeptInStep()
    {
        const QString path = FileWithBothTags();
        QVERIFY(!path.isEmpty());
        const test::Pcm audioBefore = DecodeMp3(path);
        TagEditorDialog dialog(path, "Wendrake");
        QVERIFY(dialog.HasID3V2());
        QCOMPARE(dialog.TitleEdit()->text(), kLongTitle);  // whole: the ID3v2 tag holds it
        QCOMPARE(dialog.ArtistEdit()->text(), QStringLiteral("Old Artist"));
        QCOMPARE(dialog.YearEdit()->text(), QStringLiteral("2024"));
        QCOMPARE(dialog.CommentEdit()->text(), QStringLiteral("From the shop"));
        QCOMPARE(dialog.GenreBox()->currentText(), QStringLiteral("Jazz"));

        dialog.ArtistEdit()->setText("New Artist");
        dialog.GenreBox()->setCurrentIndex(dialog.GenreBox()->findText("Rock"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        Id3v1Fields v1;
        QVERIFY(ReadID3V1(v1, path));
        const ID3V1Texts texts = TextsOf(v1);
        QCOMPARE(texts.title, kLongTitle.left(30));
        QCOMPARE(texts.artist, QStringLiteral("New Artist"));
        QCOMPARE(texts.year, QStringLiteral("2024"));
        QCOMPARE(int(uint8_t(v1.genre)), 17);

        const QByteArray name = QFile::encodeName(path);
        TagLib::MPEG::File file(name.constData());
        QVERIFY(file.hasID3v2Tag() && file.hasID3v1Tag());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
        QCOMPARE(int(tag->header()->majorVersion()), 4);
        QCOMPARE(Qs(tag->artist()), QStringLiteral("New Artist"));
        QCOMPARE(Qs(tag->genre()), QStringLiteral("Rock"));
        QCOMPARE(Qs(tag->title()), kLongTitle);  // not changed here, so not cut
        QCOMPARE(FrameText(tag, "TDRC"), QStringLiteral("2024-05-01"));
        QCOMPARE(FrameText(tag, "TPE2"), QStringLiteral("The Band"));
        QCOMPARE(FrameText(tag, "TRCK"), QStringLiteral("3/12"));
        QCOMPARE(tag->frameList("APIC").size(), 1u);
        QCOMPARE(DecodeMp3(path).samples, audioBefore.samples);
    }

    // An ID3v2 tag with a frame that would inflate to 1 GiB is never handed to TagLib whole: the
    // editor says so, shows the ID3v1 tag alone, and OK writes that alone.
    void id3v2TagWithABombIsLeftAlone()
    {
        const QString path = TestHome() + "/bomb.mp3";
        const QByteArray bomb = BombTag();
        QVERIFY(WriteBytes(path, bomb + ReadBytes(TaggedFile("bombed.mp3", 17))));
        TagEditorDialog dialog(path, "Wendrake");
        QVERIFY(!dialog.HasID3V2());
        bool told = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            told = told || label->text().contains("it holds a compressed TXXX frame that inflates past 16 MiB");
        QVERIFY(told);
        QCOMPARE(dialog.TitleEdit()->text(), QStringLiteral("Song"));
        dialog.TitleEdit()->setText("New");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        Id3v1Fields v1;
        QVERIFY(ReadID3V1(v1, path));
        QCOMPARE(TextsOf(v1).title, QStringLiteral("New"));
        QCOMPARE(ReadBytes(path).left(bomb.size()), bomb);
    }

    // OK with nothing changed writes nothing, with or without an ID3v2 tag.
    void unchangedOkLeavesEveryByte_data()
    {
        QTest::addColumn<bool>("id3v2");
        QTest::newRow("ID3v1 only") << false;
        QTest::newRow("both tags") << true;
    }
    void unchangedOkLeavesEveryByte()
    {
        QFETCH(bool, id3v2);
        const QString path = id3v2 ? FileWithBothTags() : TaggedFile("untouched.mp3", 7);
        QVERIFY(!path.isEmpty());
        const QByteArray before = ReadBytes(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        TagEditorDialog dialog(path, "Wendrake");
        QCOMPARE(dialog.HasID3V2(), id3v2);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }

    // An ID3v1.1 track number survives an edit of another field; the comment then holds 28
    // characters, as the format requires.
    void trackNumberIsKept()
    {
        const QString path = TaggedFile("track.mp3", 7);
        QByteArray bytes = ReadBytes(path);
        bytes[bytes.size() - 3] = '\0';  // comment byte 29: the ID3v1.1 marker
        bytes[bytes.size() - 2] = char(9);  // track 9
        QVERIFY(WriteBytes(path, bytes));
        TagEditorDialog dialog(path, "Wendrake");
        QCOMPARE(dialog.CommentEdit()->maxLength(), 28);
        dialog.TitleEdit()->setText("Renamed");
        dialog.CommentEdit()->setText(QString(28, u'c'));
        dialog.accept();
        Id3v1Fields v1;
        QVERIFY(ReadID3V1(v1, path));
        const ID3V1Texts texts = TextsOf(v1);
        QCOMPARE(texts.title, QStringLiteral("Renamed"));
        QCOMPARE(texts.track, 9);
        QCOMPARE(texts.comment, QString(28, u'c'));
    }

    // With an ID3v2 tag the fields take its whole values: a 45-character artist typed in is kept
    // whole there, and cut at 30 only in the ID3v1 copy. The file's name is shown.
    void longValuesStayWholeInId3v2()
    {
        const QString path = FileWithBothTags();
        QVERIFY(!path.isEmpty());
        const QString artist = QStringLiteral("Mila Ferreira & The Night Owls Orchestra Band");
        QCOMPARE(artist.size(), 45);
        {
            TagEditorDialog dialog(path, "Wendrake");
            QVERIFY(!dialog.findChildren<QLabel*>().isEmpty());
            QCOMPARE(dialog.findChildren<QLabel*>().first()->text(), QFileInfo(path).fileName());
            dialog.ArtistEdit()->setText(artist);
            QCOMPARE(dialog.ArtistEdit()->text(), artist);
            dialog.accept();
        }
        QCOMPARE(ReadID3V2(path)->artist, artist);
        Id3v1Fields v1;
        QVERIFY(ReadID3V1(v1, path));
        QCOMPARE(TextsOf(v1).artist, artist.left(30));
        TagEditorDialog reopened(path, "Wendrake");
        QCOMPARE(reopened.ArtistEdit()->text(), artist);
        QCOMPARE(ReadID3V2(path)->title, kLongTitle);  // not changed, not cut
    }

    // A tag that outgrows its room moves the audio: that happens in a copy put in place whole,
    // with the file's permissions, and nothing is left behind.
    void growingId3v2TagReplacesTheFileWhole()
    {
        const QString path = FileWithBothTags();
        QVERIFY(!path.isEmpty());
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QFile::Permissions permissions = QFile::permissions(path);
        const test::Pcm audioBefore = DecodeMp3(path);
        const qint64 sizeBefore = QFileInfo(path).size();
        Id3v1Fields fields;
        QVERIFY(ReadID3V1(fields, path));
        TagEdit edit{TextsOf(fields), uint8_t(fields.genre), {}};
        edit.id3v2.comment = QString(4000, u'c');
        const Result<void> done = WriteTags(path, edit, fields);
        QVERIFY2(done, qPrintable(done.Reason()));
        QVERIFY(QFileInfo(path).size() > sizeBefore + 2000);  // beyond the tag's padding
        QCOMPARE(DecodeMp3(path).samples, audioBefore.samples);
        QCOMPARE(QFile::permissions(path), permissions);
        QCOMPARE(TemporaryOutputsIn(QFileInfo(path).absolutePath()), QStringList());
        const std::optional<ID3V2Fields> read = ReadID3V2(path);
        QVERIFY(read);
        QCOMPARE(read->comment, QString(4000, u'c'));
        QCOMPARE(read->title, kLongTitle);
        QCOMPARE(read->pictures, 1);
    }

    void infoCommandChoosesOneEntry()
    {
        WindowFixture f;
        f.lists.EditSelectedTags();
        QCOMPARE(f.messages->Texts(), QStringList{"No file(s) selected."});
        const QString a = f.WriteWav("a.wav");
        f.lists.AddFileEntry(a);
        f.lists.AddFileEntry(f.WriteWav("b.wav"));
        Select(f.dialog->InputList(), {0, 1});
        f.lists.EditSelectedTags();
        QCOMPARE(f.messages->Texts().last(), QStringLiteral("Please select only one file."));
        Deselect(f.dialog->InputList(), {1});
        f.lists.EditSelectedTags();  // one WAV file: said why nothing opens
        QCOMPARE(f.messages->Texts().size(), 3);
        QCOMPARE(f.messages->Texts().last(), QStringLiteral("Only MP3 files carry ID3v1 tags."));

        // One MP3 in the output list and nothing in the input list: the editor opens for it.
        const QString mp3 = TaggedFile("out.mp3", 1);
        Deselect(f.dialog->InputList(), {0});
        QCOMPARE(f.lists.OutputModel().Add(mp3), 0);
        Select(f.dialog->OutputList(), {0});
        QString opened;
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<TagEditorDialog*>(QApplication::activeModalWidget());
            if (editor) {
                opened = editor->TitleEdit()->text();
                editor->reject();
            }
        });
        f.lists.EditSelectedTags();
        QCOMPARE(opened, QStringLiteral("Song"));

        // A FLAC or a FIFO named .mp3 is refused by what it is, and left as it was.
        const QString flac = TestHome() + "/disguised.mp3";
        QVERIFY(WriteSoundFile(flac, Tone(440, 44100, 2, 0.3), SoundFileKind::Flac16));
        const QByteArray flacBytes = ReadBytes(flac);
        const QString fifo = TestHome() + "/pipe.mp3";
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        for (const QString& path : {flac, fifo}) {
            // The output list's one row is now this file.
            f.lists.OutputModel().RemoveRows({0});
            QCOMPARE(f.lists.OutputModel().Add(path), 0);
            Select(f.dialog->OutputList(), {0});
            const int shown = int(f.messages->Texts().size());
            f.lists.EditSelectedTags();  // returns at once: a FIFO is never opened
            QCOMPARE(f.messages->Texts().size(), shown + 1);
            QVERIFY2(f.messages->Texts().last().startsWith(path + "\n"), qPrintable(f.messages->Texts().last()));
        }
        QVERIFY(f.messages->Texts().last().contains("a FIFO"));
        QCOMPARE(ReadBytes(flac), flacBytes);
    }

    void shortFileIsReportedAndNothingOpens()
    {
        ScopedRecorder<MessageRecorder> messages;
        const QString path = TestHome() + "/tiny.mp3";
        WriteBytes(path, "tiny");
        TagEditorDialog dialog(path, "Wendrake");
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
        f.lists.AddFileEntry(path);
        Select(f.dialog->InputList(), {0});
        f.lists.EditSelectedTags();
        QCOMPARE(f.messages->Messages().size(), 1);
        QCOMPARE(f.messages->Messages()[0].caption, QStringLiteral("Wendrake"));
    }
};

// Runs during static initialisation, before main() walks the list; the object itself is made only
// when its turn comes.
WENDRAKE_TEST(TagEditorTest)
#include "tag_editor_test.moc"
