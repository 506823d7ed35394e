// The folder walk: any depth within a few descriptors, every wanted file in path order, and
// every entry it cannot list said, never skipped without a word.
#include "core/io/folder_walk.h"
#include "support/folder_chain.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

int OpenDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

struct Walked {
    QStringList found;
    QStringList problems;  // "shown path: reason"
    bool finished = false;
};

Walked Walk(WalkRequest request, const std::function<void(const QString&)>& onFound = {})
{
    Walked walked;
    if (!request.wanted)
        request.wanted = [](const QString& name) { return name.endsWith(QLatin1String(".wav")); };
    walked.finished = WalkFolder(
        request,
        [&](const QString& path) {
            walked.found << path;
            if (onFound)
                onFound(path);
        },
        [&](WalkProblem problem) {
            walked.problems << problem.shownPath + QStringLiteral(": ") + problem.reason;
        });
    return walked;
}

}  // namespace

class FolderWalkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deepTreeIsListedWhole()
    {
        const QString root = test::TestHome() + "/deep";
        QStringList songs;
        for (const QString& made :
             test::MakeFolderChain(root, 10000, {1, 999, 1000, 2500, 9999, 10000}, {"song.wav", "notes.txt"}))
            if (made.endsWith(".wav"))
                songs.prepend(made);  // "d/" sorts before "song.wav": the deepest come first
        QCOMPARE(songs.size(), 6);
        const int before = OpenDescriptors();
        int mostOpen = 0;
        WalkCounts counts;
        WalkRequest request;
        request.root = root;
        request.counts = &counts;
        const Walked walked =
            Walk(request, [&](const QString&) { mostOpen = std::max(mostOpen, OpenDescriptors()); });
        test::RemoveFolderChain(root);
        QVERIFY(walked.finished);
        QCOMPARE(walked.problems, QStringList());
        QCOMPARE(walked.found, songs);
        QCOMPARE(counts.folders.load(), 10001);
        QCOMPARE(counts.files.load(), 6);
        QVERIFY2(mostOpen - before <= 4, qPrintable(QString::number(mostOpen - before)));
        QCOMPARE(OpenDescriptors(), before);
    }

    // Sorted as the full paths sort: "a b/", "a.wav", "a/" – a folder's name counts with its '/'.
    void filesComeInPathOrder()
    {
        const QString root = test::TestHome() + "/order";
        QDir(root).removeRecursively();
        for (const char* name :
             {"/a/z.wav", "/a b/y.wav", "/a.wav", "/a-b/x.wav", "/B/w.wav", "/a/b/v.wav"}) {
            QDir().mkpath(QFileInfo(root + name).path());
            QVERIFY(QFile(root + name).open(QIODevice::WriteOnly));
        }
        WalkRequest request;
        request.root = root + "/";
        const Walked walked = Walk(request);
        QStringList expected;
        for (const char* name : {"/a/z.wav", "/a b/y.wav", "/a.wav", "/a-b/x.wav", "/B/w.wav", "/a/b/v.wav"})
            expected << root + name;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(walked.found, expected);
    }

    void entriesItCannotListAreSaid_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("said");  // empty: left out without a word, by design
        QTest::newRow("a FIFO with an audio name") << "fifo"
                                                   << "/x.wav: not a regular file but a FIFO";
        QTest::newRow("a link to nothing") << "broken"
                                           << "/x.wav: a link to nothing: No such file or directory";
        QTest::newRow("a folder it may not enter")
            << "closed"
            << "/closed: the folder cannot be opened: Permission denied";
        QTest::newRow("a link to a folder") << "folder link"
                                            << "";
        QTest::newRow("a hidden file") << "hidden"
                                       << "";
        QTest::newRow("a FIFO of no audio name") << "other fifo"
                                                 << "";
    }
    void entriesItCannotListAreSaid()
    {
        QFETCH(QString, entry);
        QFETCH(QString, said);
        if (entry == "closed" && ::getuid() == 0)
            QSKIP("root enters every folder");
        const QString root = test::TestHome() + "/said-" + entry;
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + "/elsewhere"));
        QVERIFY(QFile(root + "/elsewhere/inside.wav").open(QIODevice::WriteOnly));
        QVERIFY(QFile(root + "/good.wav").open(QIODevice::WriteOnly));
        const QByteArray raw = QFile::encodeName(root);
        if (entry == "fifo")
            QCOMPARE(::mkfifo(raw + "/x.wav", 0600), 0);
        if (entry == "other fifo")
            QCOMPARE(::mkfifo(raw + "/x.txt", 0600), 0);
        if (entry == "broken")
            QVERIFY(QFile::link(root + "/gone.wav", root + "/x.wav"));
        if (entry == "folder link")
            QVERIFY(QFile::link(root + "/elsewhere", root + "/linked"));
        if (entry == "hidden")
            QVERIFY(QFile(root + "/.x.wav").open(QIODevice::WriteOnly));
        if (entry == "closed") {
            QVERIFY(QDir().mkpath(root + "/closed"));
            QVERIFY(QFile(root + "/closed/in.wav").open(QIODevice::WriteOnly));
            QCOMPARE(::chmod(raw + "/closed", 0), 0);
        }
        WalkRequest request;
        request.root = root;
        const Walked walked = Walk(request);
        ::chmod(raw + "/closed", 0700);
        QCOMPARE(walked.found, (QStringList{root + "/elsewhere/inside.wav", root + "/good.wav"}));
        QCOMPARE(walked.problems, said.isEmpty() ? QStringList() : QStringList{root + said});
    }

    void cancelStopsTheWalk()
    {
        const QString root = test::TestHome() + "/cancel";
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + "/sub"));
        for (const char* name : {"/a.wav", "/b.wav", "/sub/c.wav"})
            QVERIFY(QFile(root + name).open(QIODevice::WriteOnly));
        std::atomic_bool cancel{false};
        WalkRequest request;
        request.root = root;
        request.cancel = &cancel;
        const Walked walked = Walk(request, [&cancel](const QString&) { cancel = true; });
        QVERIFY(!walked.finished);
        QCOMPARE(walked.found, QStringList{root + "/a.wav"});
    }

    void theLeftOutFolderIsNotEntered()
    {
        const QString root = test::TestHome() + "/left-out";
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + "/out"));
        QVERIFY(QFile(root + "/out/old.wav").open(QIODevice::WriteOnly));
        QVERIFY(QFile(root + "/new.wav").open(QIODevice::WriteOnly));
        WalkRequest request;
        request.root = root;
        request.leftOut = IdentityOf(root + "/out");
        QVERIFY(request.leftOut);
        QCOMPARE(Walk(request).found, QStringList{root + "/new.wav"});
    }
};

WENDRAKE_TEST(FolderWalkTest)
#include "folder_walk_test.moc"
