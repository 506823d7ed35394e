// A folder is listed on a thread of its own: the window goes on meanwhile, the files come in
// path order, Cancel stops the listing, and what it did not get to is said.
#include "support/test_main.h"
#include "ui/main/folder_listing.h"
#include "ui/main/input_list_model.h"
#include "window_fixture.h"

#include <QDir>
#include <QLabel>
#include <QMetaObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

using namespace test;

class ListingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The listing hands its files over a few hundred at a time and waits while the list has not
    // taken them: this many cannot all be there before the window's event loop runs.
    void folderIsListedWhileTheWindowGoesOnAndCancelStopsIt()
    {
        WindowFixture f;
        const QString root = f.Folder() + "/many";
        QVERIFY(QDir().mkpath(root));
        const QByteArray wav = MakeWav(Tone(440, 8000, 1, 0.01));
        constexpr int kFiles = 4000;
        QStringList all;
        for (int i = 0; i < kFiles; ++i) {
            all << root + QStringLiteral("/song %1.wav").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY(WriteBytes(all.last(), wav));
        }
        const QString after = f.WriteWav("after.wav");

        const InputListModel& model = f.lists.InputModel();
        bool listingWhenRowsCame = false;
        bool listingWhenQueuedCallRan = false;
        QProgressDialog* box = nullptr;
        QString cancelText;
        // Cancel as soon as the first rows are in: the rest is still to come.
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&] {
            if (listingWhenRowsCame)
                return;
            listingWhenRowsCame = f.lists.ListingFolders();
            box = f.dialog->findChild<QProgressDialog*>();
            if (QPushButton* cancel = box ? box->findChild<QPushButton*>() : nullptr) {
                cancelText = cancel->text();
                cancel->click();
            }
        });
        QMetaObject::invokeMethod(
            this, [&] { listingWhenQueuedCallRan = f.lists.ListingFolders(); }, Qt::QueuedConnection);

        f.lists.OpenFiles({root, after});
        QVERIFY(f.lists.ListingFolders());
        QVERIFY(model.rowCount() < kFiles);
        const QProgressDialog* shownBox = f.dialog->findChild<QProgressDialog*>();
        QVERIFY(shownBox);
        QCOMPARE(shownBox->accessibleName(), QStringLiteral("Listing a folder"));
        const QLabel* label = shownBox->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);  // a folder's name is never markup
        QVERIFY(label->text().contains(root));

        QTRY_VERIFY(!f.lists.ListingFolders());
        QVERIFY(listingWhenQueuedCallRan);
        QVERIFY(listingWhenRowsCame);
        QVERIFY(box);
        QCOMPARE(cancelText, QStringLiteral("Cancel"));
        QVERIFY(!f.dialog->findChild<QProgressDialog*>());  // gone with its listing
        const int listed = model.rowCount();
        QVERIFY2(listed > 0 && listed < kFiles, qPrintable(QString::number(listed)));
        QCOMPARE(EntryPaths(model), all.mid(0, listed));  // in path order, from the start
        QCOMPARE(f.messages->Texts().size(), 1);
        const QString said = f.messages->Texts()[0];
        QVERIFY2(said.contains(root + ": the listing was cancelled; the files found until then are listed"),
                 qPrintable(said));
        QVERIFY2(said.contains(after + ": not listed, the listing was cancelled"), qPrintable(said));
        QCOMPARE(SelectedRowList(f.dialog->InputList()), QList<int>{listed - 1});
    }

    // Paths after a folder wait for it, so the list keeps the order they were given in.
    void pathsAfterAFolderComeAfterItsFiles()
    {
        WindowFixture f;
        const QString first = f.WriteWav("first.wav");
        QVERIFY(QDir().mkpath(f.Folder() + "/album"));
        const QString track = f.WriteWav("album/track.wav");
        const QString last = f.WriteWav("last.wav");
        f.lists.OpenFiles({first, f.Folder() + "/album", last});
        // Even a file given by itself is read on the listing's thread, never on the window's.
        QVERIFY(f.lists.ListingFolders());
        QCOMPARE(f.lists.InputModel().rowCount(), 0);
        QTRY_VERIFY(!f.lists.ListingFolders());
        QCOMPARE(EntryPaths(f.lists.InputModel()), (QStringList{first, track, last}));
        QCOMPARE(SelectedRowList(f.dialog->InputList()), QList<int>{2});
        QCOMPARE(f.messages->Texts(), QStringList());
    }

    // Files given one by one are read on the listing's thread in their order, a sheet that
    // cannot be used coming as a problem; after a Cancel the files not read are named.
    void givenFilesAreReadOnTheListingsThread_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("read through") << false;
        QTest::newRow("cancelled first") << true;
    }
    void givenFilesAreReadOnTheListingsThread()
    {
        QFETCH(bool, cancel);
        WindowFixture f;
        const QString a = f.WriteWav("a.wav", 0.2);
        const QString sheet = f.Folder() + "/broken.cue";
        QVERIFY(WriteBytes(sheet, "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
        const QString b = f.WriteWav("b.wav", 0.2);
        FolderListing listing(std::vector<QString>{a, sheet, b});
        QVERIFY(listing.OfGivenFiles());
        bool finished = false;
        bool cancelled = false;
        connect(&listing, &FolderListing::Finished, this, [&](bool stopped) {
            finished = true;
            cancelled = stopped;
        });
        if (cancel)
            listing.Cancel();
        listing.Start();
        QTRY_VERIFY(finished);
        QCOMPARE(cancelled, cancel);
        QStringList files;
        QStringList problems;
        while (std::optional<ListedChunk> chunk = listing.TakeChunk()) {
            for (const ListedFile& file : chunk->files) {
                files << file.path;
                QCOMPARE(file.time, QStringLiteral("00:00"));
            }
            for (const SearchProblem& problem : chunk->problems)
                problems << problem.shownPath + ": " + problem.reason;
        }
        if (cancel) {
            QCOMPARE(files, QStringList());
            QCOMPARE(problems, (QStringList{a + ": not listed, the listing was cancelled",
                                            sheet + ": not listed, the listing was cancelled",
                                            b + ": not listed, the listing was cancelled"}));
        } else {
            QCOMPARE(files, (QStringList{a, b}));
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems[0].startsWith(sheet + ": the file it names, "), qPrintable(problems[0]));
        }
    }
};

WENDRAKE_THREADED_TEST(ListingTest)
#include "listing_test.moc"
