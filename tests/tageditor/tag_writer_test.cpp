// An edit reaches both tags of an MP3 or neither, and stays in the same file where it can.
#include "support/audio.h"
#include "support/test_main.h"
#include "core/tags/tag_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace test;

namespace {

// An MP3 with an ID3v2.4 tag (written with TagLib's padding) and an ID3v1 tag.
bool WriteTaggedMp3(const QString& path)
{
    if (!EncodeToMp3(Tone(440, 44100, 2, 0.5), path, PlainEncoderSettings()))
        return false;
    {
        const QByteArray name = QFile::encodeName(path);
        TagLib::MPEG::File file(name.constData());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        tag->setTitle("Before");
        tag->setArtist("Artist");
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4))
            return false;
    }
    Id3v1Fields fields;
    return WriteID3V1(fields, path, {"Before", "Artist", "", "", ""}, kNoGenre).Ok();
}

TagEdit TitleEdit(const QString& title, const QString& comment = {})
{
    TagEdit edit;
    edit.texts = {title, "Artist", "", "", comment};
    edit.id3v2.title = title;
    if (!comment.isEmpty())
        edit.id3v2.comment = comment;
    return edit;
}

QString V1Title(const QString& path)
{
    Id3v1Fields fields;
    return ReadID3V1(fields, path) ? TextsOf(fields).title : QString();
}

QString V2Title(const QString& path)
{
    const std::optional<ID3V2Fields> fields = ReadID3V2(path);
    return fields ? fields->title : QString();
}

struct stat StatOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

constexpr uid_t kOtherUser = 65534;

}  // namespace

class TagWriterTest : public QObject {
    Q_OBJECT

private:
    static QString ShmFolder() { return QStringLiteral("/dev/shm/wendrake-tags-%1").arg(::getpid()); }

private Q_SLOTS:
    void cleanupTestCase() { QDir(ShmFolder()).removeRecursively(); }

    // A change that fits the tag's padding is written into the file itself: a hard link sees
    // it, the owner stays, and so does every byte of audio.
    void editThatFitsStaysInTheSameFile()
    {
        const QString path = TestHome() + "/linked.mp3";
        const QString link = TestHome() + "/other-name.mp3";
        QFile::remove(path);
        QFile::remove(link);
        QVERIFY(WriteTaggedMp3(path));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) == 0);
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0);
        const struct stat before = StatOf(path);
        const Pcm audio = DecodeMp3(path);

        Id3v1Fields written;
        const Result<void> done = WriteTags(path, TitleEdit("After"), written);
        QVERIFY2(done, qPrintable(done.Reason()));

        const struct stat after = StatOf(path);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(V1Title(link), QStringLiteral("After"));
        QCOMPARE(V2Title(link), QStringLiteral("After"));
        QCOMPARE(ReadID3V2(link)->artist, QStringLiteral("Artist"));
        QCOMPARE(DecodeMp3(path).samples, audio.samples);
    }

    // A tag that outgrows its room moves the audio: a complete copy takes the file's place, with
    // its mode and (where we may set it) its owner, wherever the file lies.
    void growingTagReplacesTheFileWhole_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("home") << TestHome() + "/grow";
        QTest::newRow("/dev/shm") << ShmFolder();
    }
    void growingTagReplacesTheFileWhole()
    {
        QFETCH(QString, folder);
        if (!QDir().mkpath(folder))
            QSKIP("no such folder here");
        const QString path = folder + "/grow.mp3";
        QVERIFY(WriteTaggedMp3(path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0);
        const Pcm audio = DecodeMp3(path);
        const qint64 sizeBefore = QFileInfo(path).size();

        Id3v1Fields written;
        const Result<void> done = WriteTags(path, TitleEdit("After", QString(6000, u'c')), written);
        QVERIFY2(done, qPrintable(done.Reason()));

        QVERIFY(QFileInfo(path).size() > sizeBefore + 4000);
        QCOMPARE(V1Title(path), QStringLiteral("After"));
        QCOMPARE(V2Title(path), QStringLiteral("After"));
        QCOMPARE(ReadID3V2(path)->comment, QString(6000, u'c'));
        QCOMPARE(DecodeMp3(path).samples, audio.samples);
        const struct stat after = StatOf(path);
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        if (root)
            QCOMPARE(after.st_uid, kOtherUser);
        QCOMPARE(TemporaryOutputsIn(folder), QStringList());
    }

    // On a full disk neither tag changes: not the ID3v1 tag before a failed ID3v2 copy, nor a
    // half-appended ID3v1 tag. With room for the copy but not for its grown tag, the tag library's
    // failed writes (which it does not report) never put a cut copy in the file's place.
    void fullDiskChangesNeitherTag_data()
    {
        QTest::addColumn<bool>("v1Tagged");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("roomForTheCopy");
        QTest::addColumn<QString>("said");
        QTest::newRow("ID3v2 must grow") << true << QString(6000, u'c') << false << "No space left on device";
        QTest::newRow("ID3v1 must be appended") << false << QString() << false << "No space left on device";
        QTest::newRow("the copy's tag must grow") << true << QString(6000, u'c') << true << "is the disk full?";
    }
    void fullDiskChangesNeitherTag()
    {
        QFETCH(bool, v1Tagged);
        QFETCH(QString, comment);
        QFETCH(bool, roomForTheCopy);
        QFETCH(QString, said);
        const QString disk = TestHome() + "/small-disk";
        QVERIFY(QDir().mkpath(disk));
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=512k", "tmpfs", disk}) != 0)
            QSKIP("no tmpfs can be mounted here (needs root in a namespace that allows it)");
        const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {disk}); });
        const QString path = disk + "/song.mp3";
        QVERIFY(WriteTaggedMp3(TestHome() + "/song.mp3"));
        QByteArray original = ReadBytes(TestHome() + "/song.mp3");
        if (!v1Tagged)
            original.chop(128);
        // Whole pages, so that an appended tag needs a page of its own.
        original.append(QByteArray((4096 - original.size() % 4096) % 4096, '\0'));
        QVERIFY(WriteBytes(path, original));
        QFile filler(disk + "/filler");
        QVERIFY(filler.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
        if (roomForTheCopy)
            QVERIFY(filler.resize(filler.size() / page.size() * page.size() - original.size() - page.size()));
        filler.close();

        Id3v1Fields written;
        const Result<void> done = WriteTags(path, TitleEdit("After", comment), written);
        QVERIFY(!done);
        QVERIFY2(done.Reason().contains(said), qPrintable(done.Reason()));
        QCOMPARE(ReadBytes(path), original);
        QCOMPARE(TemporaryOutputsIn(disk), QStringList());
    }
};

WENDRAKE_TEST(TagWriterTest)
#include "tag_writer_test.moc"
