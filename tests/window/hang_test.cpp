// The window never hangs on what it is given: a FIFO named like audio is refused without being
// opened, a termination signal during the overwrite question cancels instead of waiting on
// itself, a box of twenty thousand refused paths names ten, and a silent peer on the
// single-instance socket is dropped.
#include "core/io/log.h"
#include "core/io/messagebox.h"
#include "core/io/termination_signals.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "ui/main/file_entry.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "ui/main/single_instance.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace test;
using namespace std::chrono_literals;

namespace {

// Bounds the hang of a window that opens the FIFO: after a generous deadline a writer comes and
// goes, so that the open returns and the test fails instead of hanging.
class FifoRescuer {
public:
    explicit FifoRescuer(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, 30s, [this] { return m_done; }))
                return;
            m_rescued = true;
            while (!m_done) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                m_changed.wait_for(lock, 100ms, [this] { return m_done; });
            }
        });
    }
    ~FifoRescuer() { Stop(); }
    // Whether the window had to be rescued, i.e. blocked in open().
    bool Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_rescued;
    }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_rescued = false;
    std::thread m_thread;
};

// Gives the window paths as the route does: "open files" (the command line, a second
// instance), "drop", or "add dialog".
// The three routes as a data table's rows.
void AddRoutes()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("open files") << "open files";
    QTest::newRow("drop") << "drop";
    QTest::newRow("add dialog") << "add dialog";
}

void GiveBy(WindowFixture& f, const QString& route, const QStringList& paths)
{
    if (route == "open files") {
        f.lists.OpenFiles(paths);
    } else if (route == "drop") {
        Drop(f.dialog->InputList(), paths);
    } else {
        f.AnswerOpenFiles(paths);
        f.lists.AddFiles();
    }
}

QString MakeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// Raises a termination signal once, as soon as a question box shows, from inside its loop.
class SignalOnQuestion : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !signalled) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                question = box->text();
                signalled = true;
                ::raise(SIGTERM);
            }
        }
        return false;
    }
    bool signalled = false;
    QString question;
};

}  // namespace

class HangTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        UseOwnRuntimeFolder("runtime-hang");  // where the instances meet
    }

    void fifoIsRefusedUnopened_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("name");
        QTest::newRow("command line, .wav") << "open files" << "pipe.wav";
        QTest::newRow("command line, .mp3") << "open files" << "pipe.mp3";
        QTest::newRow("drop") << "drop" << "pipe.wav";
        QTest::newRow("add dialog") << "add dialog" << "pipe.flac";
    }
    void fifoIsRefusedUnopened()
    {
        QFETCH(QString, route);
        QFETCH(QString, name);
        WindowFixture f;
        const QString fifo = MakeFifo(f.Folder() + "/" + name);
        QVERIFY(!fifo.isEmpty());
        const QString song = f.WriteWav("song.wav");
        FifoRescuer rescuer(fifo);
        GiveBy(f, route, {fifo, song});
        QTRY_VERIFY(!f.lists.ListingFolders());
        QVERIFY2(!rescuer.Stop(), "the window blocked opening the FIFO");
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{song});
        QCOMPARE(f.messages->Texts().size(), 1);
        const QString text = f.messages->Texts()[0];
        QVERIFY2(text.contains(name + ": not a regular file but a FIFO"), qPrintable(text));
    }

    // A CUE sheet is a regular file, but the image it names may be a FIFO: that is refused by
    // stat too, on whichever thread reads the sheet, with the sheet's reason.
    void sheetNamingAFifoIsRefusedUnopened_data()
    {
        AddRoutes();
    }
    void sheetNamingAFifoIsRefusedUnopened()
    {
        QFETCH(QString, route);
        WindowFixture f;
        const QString fifo = MakeFifo(f.Folder() + "/image.wav");
        QVERIFY(!fifo.isEmpty());
        const QString sheet = f.Folder() + "/album.cue";
        QVERIFY(WriteBytes(sheet, "FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                  "  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n"));
        const QString song = f.WriteWav("song.wav");
        FifoRescuer rescuer(fifo);
        GiveBy(f, route, {sheet, song});
        QTRY_VERIFY(!f.lists.ListingFolders());
        QVERIFY2(!rescuer.Stop(), "the sheet's image was opened");
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{song});
        QCOMPARE(f.messages->Texts().size(), 1);
        const QString text = f.messages->Texts()[0];
        QVERIFY2(text.contains(sheet) && text.contains("the file it names, " + fifo + ", is not a regular file but a FIFO"),
                 qPrintable(text));
    }

    // A FIFO that took a listed file's place is not opened for its tooltip or time either.
    void listedFileTurnedFifoIsNotOpened()
    {
        WindowFixture f;
        const QString path = f.Folder() + "/was.mp3";
        QVERIFY(MakeFifo(path) == path);
        FifoRescuer rescuer(path);
        QCOMPARE(TimeText(path), QStringLiteral("--:--"));
        const QString details = EntryDetails(path);
        QVERIFY(!rescuer.Stop());
        QVERIFY2(details.startsWith("Size: 0 bytes") && !details.contains("Time"), qPrintable(details));
    }

    void fifoHandedOverIsRefusedAndTheWindowStaysResponsive()
    {
        WindowFixture f;
        const QString fifo = MakeFifo(f.Folder() + "/handed.wav");
        QVERIFY(!fifo.isEmpty());
        const QString song = f.WriteWav("handed song.wav");
        SingleInstance first;
        QVERIFY(first.Listen());
        connect(&first, &SingleInstance::FilesReceived, f.dialog.get(),
                [&f](const QStringList& files) { f.lists.OpenFiles(files); });
        FifoRescuer rescuer(fifo);
        // Sent from threads: the answer needs this one's event loop.
        auto handed = std::async(std::launch::async, [&] { return SingleInstance::HandOver({fifo}, 20000); });
        QTRY_VERIFY_WITH_TIMEOUT(handed.wait_for(0s) == std::future_status::ready, 40000);
        QVERIFY(handed.get());
        QVERIFY(!rescuer.Stop());
        QCOMPARE(f.lists.InputModel().rowCount(), 0);
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY(f.messages->Texts()[0].contains(fifo + ": not a regular file but a FIFO"));

        // The next hand-over is taken as usual.
        auto next = std::async(std::launch::async, [&] { return SingleInstance::HandOver({song}, 20000); });
        QTRY_VERIFY_WITH_TIMEOUT(next.wait_for(0s) == std::future_status::ready, 40000);
        QVERIFY(next.get());
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{song});
    }

    // A second instance that finds the socket alive but unanswered does not take it over.
    void aLiveSocketIsNotTakenOver()
    {
        SingleInstance first;
        QVERIFY(first.Listen());
        SingleInstance second;
        QVERIFY(!second.Listen());
        QSignalSpy received(&first, &SingleInstance::FilesReceived);
        auto handed = std::async(std::launch::async, [] { return SingleInstance::HandOver({"/a.wav"}, 20000); });
        QTRY_VERIFY_WITH_TIMEOUT(handed.wait_for(0s) == std::future_status::ready, 40000);
        QVERIFY(handed.get());
        QCOMPARE(received.size(), 1);
    }

    void manyRefusedPathsMakeOneShortBox_data()
    {
        AddRoutes();
    }
    void manyRefusedPathsMakeOneShortBox()
    {
        QFETCH(QString, route);
        WindowFixture f;
        QStringList paths;
        const QString pattern = route == "add dialog" ? "/notes %1.txt" : "/missing %1.wav";
        for (int i = 0; i < 20000; ++i)
            paths << f.Folder() + pattern.arg(i, 5, 10, QLatin1Char('0'));
        GiveBy(f, route, paths);
        QCOMPARE(f.lists.InputModel().rowCount(), 0);
        QCOMPARE(f.messages->Texts().size(), 1);
        const QStringList lines = f.messages->Texts()[0].split('\n');
        QCOMPARE(lines.size(), 1 + 10 + 1);
        for (int i = 0; i < 10; ++i)
            QVERIFY2(lines[1 + i].contains(QFileInfo(paths[i]).fileName()), qPrintable(lines[1 + i]));
        QCOMPARE(lines.last(), "\u2026 and " + QLocale::system().toString(19990) + " more");
    }

    // One name of 16 MiB, handed over: refused for its length, and the box shows it cut.
    void pathLongerThanTheSystemAllowsIsRefused()
    {
        WindowFixture f;
        SingleInstance first;
        QVERIFY(first.Listen());
        connect(&first, &SingleInstance::FilesReceived, f.dialog.get(),
                [&f](const QStringList& files) { f.lists.OpenFiles(files); });
        const QString huge = f.Folder() + "/" + QString(16 * 1024 * 1024 - 1024, u'a') + ".wav";
        auto handed = std::async(std::launch::async, [&] { return SingleInstance::HandOver({huge}, 20000); });
        QTRY_VERIFY_WITH_TIMEOUT(handed.wait_for(0s) == std::future_status::ready, 40000);
        QVERIFY(handed.get());
        QCOMPARE(f.lists.InputModel().rowCount(), 0);
        QCOMPARE(f.messages->Texts().size(), 1);
        const QString text = f.messages->Texts()[0];
        QVERIFY2(text.size() < 1000, qPrintable(QString::number(text.size())));
        QVERIFY(text.contains(f.Folder()));
        QVERIFY(text.contains("aaa \u2026 aaa"));
        QVERIFY(text.contains("the name is longer than the system allows"));
    }

    void silentSocketPeerIsDropped()
    {
        SingleInstance first;
        first.SetPeerTimeout(0);  // due at once: a silent peer is dropped without waiting for it
        QVERIFY(first.Listen());
        QSignalSpy received(&first, &SingleInstance::FilesReceived);
        QLocalSocket silent;
        silent.connectToServer(SingleInstance::SocketPath());
        QVERIFY(silent.waitForConnected(20000));
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 30000);

        // A real peer on a crowded machine may take its time between connecting and writing.
        first.SetPeerTimeout(30000);
        auto handed = std::async(std::launch::async, [] { return SingleInstance::HandOver({"/b.mp3"}, 20000); });
        QTRY_VERIFY_WITH_TIMEOUT(handed.wait_for(0s) == std::future_status::ready, 40000);
        QVERIFY(handed.get());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{"/b.mp3"});
    }

    // A termination signal while the overwrite question is open, its worker waiting for the
    // answer, cancels the batch: the question is withdrawn unanswered, and the window closes once
    // the job has ended. Signal handlers stay installed for the process's life: this is the only
    // test that raises one.
    void terminationDuringTheOverwriteQuestionCancels()
    {
        WindowFixture f;
        const QString song = f.WriteWav("song.wav");
        const QString other = f.WriteWav("other.wav");
        f.lists.AddFileEntry(song);
        f.lists.AddFileEntry(other);
        f.dialog->InputList()->selectAll();
        const QString target = f.Folder() + "/song.mp3";
        QVERIFY(WriteBytes(target, "old"));
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.conversions.OutputOptions().SetPromptForOverwrite(1);
        f.conversions.OutputOptions().SetSimultaneousJobs(1);
        f.dialog->show();

        f.questions.LeaveOpen();  // for the signal to find
        platform::DeliverTerminationSignals(f.dialog.get(), [&f] { f.dialog->OnTerminationSignal(); });
        SignalOnQuestion onQuestion;
        qApp->installEventFilter(&onQuestion);
        // Should the window wait on itself, nothing returns here: end the run with a reason.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { qFatal("the window hung after a termination signal"); });
        watchdog.start(60000);

        const qsizetype log = f.LogSize();
        f.conversions.WavToMp3();
        QTRY_VERIFY_WITH_TIMEOUT(!f.conversions.Running() && !f.dialog->isVisible(), 50000);
        watchdog.stop();
        qApp->removeEventFilter(&onQuestion);
        QVERIFY(onQuestion.signalled);
        QCOMPARE(onQuestion.question, "Do you want to overwrite the file " + target + "?");
        QCOMPARE(f.questions.Texts().size(), 1);
        QCOMPARE(ReadBytes(target), QByteArray("old"));                // not replaced
        QVERIFY(!QFileInfo::exists(f.Folder() + "/other.mp3"));        // and cancelled
        QCOMPARE(f.lists.OutputModel().rowCount(), 0);
        QVERIFY(f.LogTail(log).contains("Termination signal: the conversion is canceled"));
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMessageBox*>(widget) || !widget->isVisible());
    }
};

WENDRAKE_THREADED_TEST(HangTest)
#include "hang_test.moc"
