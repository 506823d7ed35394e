// The window as a desktop citizen: files on the command line, a second instance handing its
// files to the first, folders dropped or added through the input list's menu (sorted, tree kept
// below the output folder).
#include "core/io/dialogs.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "ui/main/desktop_notifier.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "ui/main/single_instance.h"
#include "ui/main/file_player.h"
#include "session_bus.h"
#include "window_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <future>

#include <unistd.h>

using namespace test;

namespace {

// Finds an entry by its exact text, including the single "…" character where the menu uses it, and
// returns the first match. An unknown text gives null, and the callers use the result directly, so
// they must pass a text the menu holds.
QAction* Action(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A music folder as people have them: albums in folders, a hidden file and a text file.
QString MusicTree(WindowFixture& f)
{
    // The tree yields three files when listed: two in Band/Album and loose.wav. The tests below
    // count on that number, on the hidden file being left out and on notes.txt not being audio.
    const QString root = f.Folder() + "/Music";
    QDir().mkpath(root + "/Band/Album");
    const QByteArray wav = MakeWav(Tone(440, 22050, 1, 0.3));
    // Track 02 is written before track 01, so a listing in order of creation would not pass for a
    // sorted one.
    for (const char* name : {"Band/Album/02 Two.wav", "Band/Album/01 One.wav", "loose.wav", ".hidden.wav"})
        WriteBytes(root + "/" + name, wav);
    WriteBytes(root + "/notes.txt", "text");
    return root;
}

}  // namespace

// Stands in for the desktop's notification service on the test's bus.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList bodies;
    QList<QVariantMap> launcherUpdates;

public Q_SLOTS:
    // The parameter types make up the D-Bus signature by which Qt finds the slot for a call, so
    // the unused ones must stay, unnamed. Of the whole notification just the body is recorded.
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body, const QStringList&,
                const QVariantMap&, int)
    {
        bodies << body;
        // The size is taken after the append, so the first notification gets the id 1 and none
        // gets 0.
        return uint(bodies.size());
    }
    void LauncherUpdate(const QString& entry, const QVariantMap& properties)
    {
        // Signals for other launcher entries are ignored, so the list holds this program's updates
        // in the order they arrived.
        if (entry == QLatin1String("application://wendrake.desktop"))
            launcherUpdates << properties;
    }
};

class DesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QTest calls initTestCase() before the tests, so the folder is in place before any of
        // them asks for SocketPath().
        UseOwnRuntimeFolder("runtime");  // where the instances meet
    }

    // The folder that relative names are resolved against is passed in as /home/u, so the results
    // do not depend on where the test runs. "../c.flac" also shows that the path is tidied: it
    // becomes /home/c.flac.
    void filesFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("relative and absolute") << QStringList{"a.wav", "/x/b.mp3", "../c.flac"}
                                               << QStringList{"/home/u/a.wav", "/x/b.mp3", "/home/c.flac"};
        // A leading dash marks an option, which is dropped, but a lone "-" counts as a file name.
        QTest::newRow("options skipped")
            << QStringList{"--verbose", "a.wav", "-"} << QStringList{"/home/u/a.wav", "/home/u/-"};
        // The first "--" ends the options and is dropped itself. What follows is taken as names,
        // even "-odd.wav" and a second "--".
        QTest::newRow("after --, names")
            << QStringList{"--", "-odd.wav", "--"} << QStringList{"/home/u/-odd.wav", "/home/u/--"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void filesFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QCOMPARE(FilesFromArguments(arguments, "/home/u"), files);
    }

    void commandLineFilesAreListed()
    {
        WindowFixture f;
        const QString wav = f.WriteWav("single.wav");
        const QString root = MusicTree(f);
        const QString text = root + "/notes.txt";
        f.lists.OpenFiles({wav, root, text, root + "/missing.wav"});
        QTRY_VERIFY(!f.lists.ListingFolders());  // folders are listed while the window goes on
        QCOMPARE(EntryPaths(f.lists.InputModel()),
                 (QStringList{wav, root + "/Band/Album/01 One.wav", root + "/Band/Album/02 Two.wav",
                              root + "/loose.wav"}));
        QCOMPARE(SelectedRowList(f.dialog->InputList()), QList<int>{3});  // the last one added, alone
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY(f.messages->Texts()[0].contains(text));
        QVERIFY(f.messages->Texts()[0].contains(root + "/missing.wav"));

        // The same folder again adds nothing and says so once.
        f.lists.OpenFiles({root});
        QTRY_VERIFY(!f.lists.ListingFolders());  // folders are listed while the window goes on
        QCOMPARE(f.lists.InputModel().rowCount(), 4);
        QCOMPARE(f.messages->Texts().size(), 2);
        QVERIFY(f.messages->Texts()[1].startsWith("3 file(s) of "));
    }

    // Two processes: this one listens as the running window; `wendrake FILE` hands its file over
    // and ends without a window of its own.
    void secondInstanceHandsItsFilesToTheFirst()
    {
        // This process plays the first instance; it must be listening before the second one
        // starts, or there would be nobody to take the files.
        SingleInstance first;
        QVERIFY(first.Listen());
        const QFileInfo socket(SingleInstance::SocketPath());
        QVERIFY(socket.exists());
        // Masks out the owner's bits and compares with an empty set: neither the group nor others
        // may read or write the socket.
        QCOMPARE(socket.permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // The spy is attached before the process starts, so no hand-over can be missed.
        QSignalSpy received(&first, &SingleInstance::FilesReceived);

        QProcess second;
        // The second process gets its own working folder so that the relative name "song one.wav"
        // can be checked: it must arrive as TestHome() + "/song one.wav".
        second.setWorkingDirectory(TestHome());
        // The arguments are passed as a list without a shell, so the space stays inside one file
        // name.
        second.start(QStringLiteral(WENDRAKE_GUI), {"song one.wav", "/abs/two.mp3"});
        // wait() runs this thread's event loop, in which the listening instance receives the
        // files. The process is awaited only afterwards, because it needs that answer to end.
        QVERIFY(received.wait(60000));
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(received.at(0).at(0).toStringList(),
                 (QStringList{TestHome() + "/song one.wav", "/abs/two.mp3"}));

        // No files: the window is just raised. (Sent from a thread: the answer needs this one.)
        auto handed = std::async(std::launch::async, [] { return SingleInstance::HandOver({}); });
        QVERIFY(received.wait(60000));
        // get() comes after the wait: called first, it would block the very thread that has to
        // answer the hand-over.
        QVERIFY(handed.get());
        QCOMPARE(received.size(), 2);
        QCOMPARE(received.at(1).at(0).toStringList(), QStringList());
    }

    void withoutAFirstInstanceNothingIsHandedOver()
    {
        // The earlier test used the same path, so any file there is removed to make sure that no
        // first instance can be found.
        QFile::remove(SingleInstance::SocketPath());
        QVERIFY(!SingleInstance::HandOver({"/a.wav"}, 500));
        // A socket left by a crashed instance is taken over.
        QVERIFY(WriteBytes(SingleInstance::SocketPath(), ""));
        // The leftover is an empty ordinary file at the socket's path. Nobody answers there, and
        // Listen() must succeed all the same.
        SingleInstance next;
        QVERIFY(next.Listen());
    }

    void droppedFolderKeepsItsTreeBelowTheOutputFolder()
    {
        WindowFixture f;
        const QString root = MusicTree(f);
        Drop(f.dialog->InputList(), {root});
        QTRY_VERIFY(!f.lists.ListingFolders());  // folders are listed while the window goes on
        QCOMPARE(f.lists.InputModel().rowCount(), 3);
        const QString loose = f.WriteWav("on its own.wav");
        f.lists.AddFileEntry(loose);
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(out);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        for (const char* made :
             {"Band/Album/01 One.mp3", "Band/Album/02 Two.mp3", "loose.mp3", "on its own.mp3"})
            QVERIFY2(QFileInfo::exists(out + "/" + made), made);
        QCOMPARE(f.lists.OutputModel().rowCount(), 4);
    }

    // With a naming pattern the pattern alone decides the path below the output folder, never
    // the dropped folder's tree and then the pattern; a file it cannot name keeps its place and
    // name, and its row says which field was missing.
    void droppedFolderNamedByTagsDoesNotNest()
    {
        WindowFixture f;
        const QString root = f.Folder() + "/Music";
        QDir().mkpath(root + "/Band/Album");
        QByteArray info = "INFO";
        for (const auto& [id, text] : {std::pair{"INAM", "One"}, {"IART", "Band"}, {"IPRD", "Album"}}) {
            const QByteArray body = QByteArray(text) + '\0';
            info += QByteArray(id) + char(body.size()) + QByteArray(3, '\0') + body + QByteArray(body.size() % 2, '\0');
        }
        const QByteArray list = "LIST" + QByteArray(1, char(info.size())) + QByteArray(3, '\0') + info;
        QVERIFY(WriteBytes(root + "/Band/Album/track.wav", MakeWav(Tone(440, 22050, 1, 0.3), list)));
        QVERIFY(WriteBytes(root + "/Band/untagged.wav", MakeWav(Tone(440, 22050, 1, 0.3))));
        Drop(f.dialog->InputList(), {root});
        QTRY_VERIFY(!f.lists.ListingFolders());
        QCOMPARE(f.lists.InputModel().rowCount(), 2);
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(out);
        f.conversions.OutputOptions().SetNamePattern(QStringLiteral("{artist}/{album}/{title}"));
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(FilesBelow(out), (QStringList{"Band/Album/One.mp3", "Band/untagged.mp3"}));
        const int row = f.lists.InputModel().RowOf(root + "/Band/untagged.wav");
        QVERIFY(row >= 0);
        const QString tip = RowData(f.lists.InputModel(), row, Qt::ToolTipRole).toString();
        QVERIFY2(tip.endsWith("\nWarning: no tag for {artist} of the naming pattern {artist}/{album}/{title}; it "
                              "keeps its own name"),
                 qPrintable(tip));
    }

    // A folder's search leaves out the output folder, an earlier batch's outputs however the
    // folder is spelled, and names each file it cannot take instead of dropping it unsaid.
    void folderSearchLeavesOutTheOutputFolderAndSaysWhatItCannotTake()
    {
        WindowFixture f;
        const QString root = MusicTree(f);
        QVERIFY(QDir().mkpath(root + "/converted"));
        QVERIFY(WriteBytes(root + "/converted/loose.wav", MakeWav(Tone(440, 22050, 1, 0.3))));
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(root + "/Band/../converted");
        const QByteArray latin1 = QFile::encodeName(root) + "/caf\xe9.wav";
        QVERIFY(WriteBytes(root + "/cafe.wav", MakeWav(Tone(440, 22050, 1, 0.3))));
        QCOMPARE(::rename(QFile::encodeName(root + "/cafe.wav").constData(), latin1.constData()), 0);

        f.lists.OpenFiles({root});
        QTRY_VERIFY(!f.lists.ListingFolders());  // folders are listed while the window goes on
        QCOMPARE(EntryPaths(f.lists.InputModel()),
                 (QStringList{root + "/Band/Album/01 One.wav", root + "/Band/Album/02 Two.wav", root + "/loose.wav"}));
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY2(f.messages->Texts()[0].contains(root + "/caf\\xe9.wav: a file whose name is not UTF-8"),
                 qPrintable(f.messages->Texts()[0]));
        ::unlink(latin1.constData());
    }

    void batchEndNotifiesAndLauncherShowsProgress()
    {
        SessionBus bus;
        if (!bus.Problem().isEmpty())
            QSKIP(qPrintable(bus.Problem()));
        QDBusConnection connection = bus.Connect();
        QVERIFY(connection.isConnected());
        NotificationService service;
        QVERIFY(connection.registerObject("/org/freedesktop/Notifications", &service,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(connection.registerService("org.freedesktop.Notifications"));
        QVERIFY(connection.connect(QString(), "/com/quorbel/Wendrake", "com.canonical.Unity.LauncherEntry",
                                   "Update", &service, SLOT(LauncherUpdate(QString, QVariantMap))));

        WindowFixture f;
        f.conversions.SetDesktopNotifier(std::make_unique<DesktopNotifier>(connection));
        f.lists.AddFileEntry(f.WriteWav("one.wav"));
        f.lists.AddFileEntry(f.WriteWav("two.wav"));
        f.lists.AddFileEntry(f.Folder() + "/gone.wav");  // fails: no such file
        f.dialog->InputList()->selectAll();
        QVERIFY(!f.dialog->isActiveWindow());
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QTRY_COMPARE_WITH_TIMEOUT(service.bodies, QStringList{"2 files converted, 1 failed"}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!service.launcherUpdates.isEmpty()
                                     && !service.launcherUpdates.last().value("progress-visible").toBool(),
                                 30000);
        QVERIFY(service.launcherUpdates.first().value("progress-visible").toBool());
        QCOMPARE(service.launcherUpdates.first().value("progress").toDouble(), 0.0);
    }

    // The singular is used for exactly one file, so 0 takes the plural, and the part about
    // failures is left out when there are none.
    void summaryTexts_data()
    {
        QTest::addColumn<int>("converted");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << 0 << "1 file converted";
        QTest::newRow("many, failures") << 38 << 1 << "38 files converted, 1 failed";
        QTest::newRow("none") << 0 << 2 << "0 files converted, 2 failed";
    }
    void summaryTexts()
    {
        QFETCH(int, converted);
        QFETCH(int, failed);
        QFETCH(QString, text);
        QCOMPARE(DesktopNotifier::SummaryText(converted, failed), text);
    }

    void inputListMenu()
    {
        WindowFixture f;
        std::unique_ptr<QMenu> menu = InputMenu(*f.dialog);
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        QCOMPARE(texts, (QStringList{"Add files…", "Add folder…", "Play", "Tag editor",
                                     "Open containing folder", "Select all", "Delete"}));
        QVERIFY(!Action(*menu, "Play")->isEnabled());  // nothing selected
        QVERIFY(!Action(*menu, "Select all")->isEnabled());

        const QString root = MusicTree(f);
        platform::InstallBrowseFolderHandler([root](const QString&, const QString&) { return root; });
        Action(*menu, "Add folder…")->trigger();
        platform::InstallBrowseFolderHandler({});
        QTRY_VERIFY(!f.lists.ListingFolders());  // folders are listed while the window goes on
        QCOMPARE(f.lists.InputModel().rowCount(), 3);

        // A right click on an unselected entry makes it the selection, then shows the menu.
        SkinListView* list = f.dialog->InputList();
        const InputListModel& model = f.lists.InputModel();
        QCOMPARE(SelectedRowList(list), QList<int>{2});
        bool shown = false;
        // Polled from the menu's own loop until it is up, not fired after a guessed time.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&poll, &shown] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                poll.stop();
                shown = qobject_cast<QMenu*>(popup) != nullptr;
                popup->close();
            }
        });
        poll.start(0);
        const QPoint at(20, 3);  // in the first row
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent context(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &context);
        QVERIFY(shown);
        QCOMPARE(SelectedRowList(list), QList<int>{0});
        const QString clicked = model.PathAt(0);

        menu = InputMenu(*f.dialog);
        QVERIFY(Action(*menu, "Delete")->isEnabled());
        Action(*menu, "Delete")->trigger();  // only the entry that was clicked
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.RowOf(clicked), -1);
        Select(list, {1});  // loose.wav, the last entry

        menu = InputMenu(*f.dialog);
        Action(*menu, "Open containing folder")->trigger();
        QCOMPARE(f.shell->Opened().size(), 1);
        QCOMPARE(f.shell->Opened()[0].toLocalFile(), root);  // the selected entry's: loose.wav
        Action(*menu, "Select all")->trigger();
        Action(*menu, "Delete")->trigger();
        QCOMPARE(model.rowCount(), 0);
    }

    // The output list's menu acts on its selected file: plays it, shows its folder, edits its
    // tags, or takes it off the list while the file stays on disk.
    void outputListMenu()
    {
        WindowFixture f;
        std::unique_ptr<QMenu> menu = OutputMenu(*f.dialog);
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        QCOMPARE(texts, (QStringList{"Play", "Open containing folder", "Tag editor", "Remove from list"}));
        for (const QString& text : texts)
            QVERIFY2(!Action(*menu, text)->isEnabled(), qPrintable(text));  // nothing selected

        const QString first = f.WriteMp3("first.mp3");
        const QString second = f.WriteMp3("second.mp3");
        OutputListModel& model = f.lists.OutputModel();
        model.Add(first);
        model.Add(second);
        SkinListView* list = f.dialog->OutputList();
        Select(list, {1});
        menu = OutputMenu(*f.dialog);
        for (const QString& text : texts)
            QVERIFY2(Action(*menu, text)->isEnabled(), qPrintable(text));
        Action(*menu, "Open containing folder")->trigger();
        QCOMPARE(f.shell->Opened(), QList<QUrl>{QUrl::fromLocalFile(f.Folder())});
        Action(*menu, "Play")->trigger();
        QCOMPARE(f.players.Player()->GetFile(), second);
        f.players.Stop();
        bool editorFor = false;
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            editorFor = editor->windowTitle() == QStringLiteral("Music Tag Editor");
            editor->reject();
        });
        Action(*menu, "Tag editor")->trigger();
        QVERIFY(editorFor);
        Action(*menu, "Remove from list")->trigger();
        QCOMPARE(EntryPaths(model), QStringList{first});
        QVERIFY(QFile::exists(second));
        QVERIFY(f.messages->Texts().isEmpty());
    }
};

WENDRAKE_THREADED_TEST(DesktopTest)
#include "desktop_test.moc"
