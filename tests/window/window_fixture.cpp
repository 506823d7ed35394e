/*
 * Runs a real main window for tests and replaces what would need a user: file dialogs get prepared
 * answers, and question boxes are recorded and clicked. A test prepares an answer first, then
 * triggers the command, since the handler and the event filter act while that command runs. The
 * free functions read the table models through their roles and drive the list views through
 * selection models and events. The waiting helpers run the event loop until layout, a job or a box
 * is ready.
 */
#include "window_fixture.h"

#include <QDBusConnection>

#include "core/io/log.h"
#include "core/io/dialogs.h"
#include "ui/skin/list_roles.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "ui/main/file_table_model.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace test {

// A filter on the application object sees the events of objects in the main thread, so boxes are
// caught without the code that opens them knowing. The QApplication must exist already.
QuestionBoxes::QuestionBoxes()
{
    qApp->installEventFilter(this);
}

QuestionBoxes::~QuestionBoxes()
{
    qApp->removeEventFilter(this);
}

// Answers are used in the order queued, one per box, and No is clicked once they run out. Queue
// only buttons the box offers, because button() returns null for others.
void QuestionBoxes::QueueAnswer(QMessageBox::StandardButton button)
{
    m_answers << button;
}

QStringList QuestionBoxes::Texts() const
{
    QStringList texts;
    for (const Shown& shown : m_shown)
        texts << shown.text;
    return texts;
}

bool QuestionBoxes::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
    // Only boxes that offer Yes to All are recorded and answered; other message boxes pass through
    // untouched.
    if (!box || !box->standardButtons().testFlag(QMessageBox::YesToAll))
        return false;
    // Copied now, because the box may be destroyed before the test looks at it.
    m_shown << Shown{box->text(),
                     box->windowTitle(),
                     box->standardButtons(),
                     box->standardButton(box->defaultButton()),
                     box->standardButton(box->escapeButton()),
                     box->windowModality(),
                     box->textFormat()};
    // A box left open takes no answer from the queue, so queued answers stay for later boxes.
    if (!m_leaveOpen) {
        const QMessageBox::StandardButton answer = m_answers.isEmpty() ? QMessageBox::No : m_answers.takeFirst();
        // Once the box is up, as a user's click comes.
        QMetaObject::invokeMethod(box, [box, answer] { box->button(answer)->click(); }, Qt::QueuedConnection);
    }
    // The event is never swallowed; otherwise the box would not be shown properly.
    return false;
}

// The other three are obtained from the dialog, so the class must declare dialog before them:
// members are initialised in declaration order.
WindowFixture::WindowFixture()
    : dialog(std::make_unique<MainWindow>()),
      lists(dialog->Lists()),
      players(dialog->Players()),
      conversions(dialog->Conversions())
{
    m_folder = TestHome() + "/w-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(m_folder);
    // The handler captures this and reads the answer at the time of the call, so AnswerOpenFiles
    // may be called again between two dialogs.
    platform::InstallOpenFilesHandler([this](const platform::OpenFilesRequest& request) {
        m_lastRequest = request;
        platform::OpenFilesAnswer answer;
        answer.accepted = !m_cancel;
        answer.files = m_files;
        answer.filterIndex = m_filter;
        answer.folder = m_answerFolder;
        return answer;
    });
    // The desktop's media keys never reach a test's window; tests of them give it a bus of their own.
    players.SetMediaControlsBus(QDBusConnection(QStringLiteral("no bus for media keys")));
}

WindowFixture::~WindowFixture()
{
    // The window goes first, while the handler and the other members still exist. The handler is
    // then cleared, as it would keep a pointer to a dead fixture.
    dialog.reset();
    platform::InstallOpenFilesHandler({});
}

// The answer stays in force for each following dialog until it is replaced. An empty list means
// Cancel.
void WindowFixture::AnswerOpenFiles(const QStringList& files, int filterIndex, const QString& folder)
{
    m_files = files;
    m_filter = filterIndex;
    m_answerFolder = folder;
    m_cancel = files.isEmpty();
}

QString WindowFixture::Folder() const
{
    return m_folder;
}

QString WindowFixture::WriteWav(const QString& name, double seconds, int rate)
{
    const QString path = m_folder + "/" + name;
    WriteBytes(path, MakeWav(Tone(440, rate, 2, seconds)));
    return path;
}

QString WindowFixture::WriteMp3(const QString& name, double seconds)
{
    const QString path = m_folder + "/" + name;
    EncodeToMp3(Tone(440, 44100, 2, seconds), path, PlainEncoderSettings());
    // Encoding can leave its source WAV beside the MP3; removing it keeps the folder to the files
    // a test asked for.
    QFile::remove(path + ".source.wav");
    return path;
}

qsizetype WindowFixture::LogSize() const
{
    return ReadBytes(LogPath()).size();
}

// Takes a byte offset from an earlier LogSize, so a test sees just what was logged since.
QByteArray WindowFixture::LogTail(qsizetype from) const
{
    return ReadBytes(LogPath()).mid(from);
}

QStringList EntryPaths(const FileTableModel& model)
{
    QStringList paths;
    for (int row = 0; row < model.rowCount(); ++row)
        paths << model.PathAt(row);
    return paths;
}

QStringList Names(const FileTableModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << CellText(model, row, 0);
    return names;
}

QVariant RowData(const FileTableModel& model, int row, int role, int column)
{
    return model.data(model.index(row, column), role);
}

QString CellText(const FileTableModel& model, int row, int column)
{
    return RowData(model, row, Qt::DisplayRole, column).toString();
}

// A model without a value for this role yields 0, and so the mark numbered 0.
RowMark MarkOf(const FileTableModel& model, int row)
{
    return RowMark(RowData(model, row, list_roles::Mark).toInt());
}

bool ShowsPlaying(const FileTableModel& model, int row)
{
    const RowMark mark = MarkOf(model, row);
    return mark == RowMark::Playing || mark == RowMark::Paused || mark == RowMark::Ended;
}

// A negative progress means the row is idle. With -1, 0 and 40 the result is rows 1 and 2: a
// conversion at 0 percent already counts.
QList<int> ConvertingRows(const FileTableModel& model)
{
    QList<int> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        if (RowData(model, row, list_roles::Progress).toInt() >= 0)
            rows << row;
    return rows;
}

namespace {

// Adds to or takes from the current selection without clearing it. The Rows flag extends the index
// in column 0 to the whole row.
void ChangeSelection(SkinListView* view, const QList<int>& rows, QItemSelectionModel::SelectionFlags how)
{
    for (const int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0), how | QItemSelectionModel::Rows);
}

}  // namespace

void Select(SkinListView* view, const QList<int>& rows)
{
    ChangeSelection(view, rows, QItemSelectionModel::Select);
}

void Deselect(SkinListView* view, const QList<int>& rows)
{
    ChangeSelection(view, rows, QItemSelectionModel::Deselect);
}

bool IsSelected(const SkinListView* view, int row)
{
    return view->selectionModel()->isRowSelected(row, QModelIndex());
}

QList<int> SelectedRowList(const SkinListView* view)
{
    QList<int> rows;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (IsSelected(view, row))
            rows << row;
    return rows;
}

// Gives -1 when no row lies at the top edge, as in an empty list.
int TopRow(const SkinListView* view)
{
    return view->rowAt(0);
}

// True only for a row wholly in sight. QRect's bottom is inclusive: in a viewport 120 high, a row
// of 12 at y 108 ends at 119 and still fits.
bool RowInView(const SkinListView* view, int row)
{
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return rect.isValid() && rect.top() >= 0 && rect.bottom() < view->viewport()->height();
}

void WaitForLayout(const SkinListView* view)
{
    const int rows = view->model()->rowCount();
    // Whole rows only: 125 / 12 gives 10, so with 12 rows the scroll bar must reach a maximum of
    // 2. Shorter lists need 0.
    const int fitting = view->viewport()->height() / view->RowHeight();
    const auto laidOut = [&] {
        return view->verticalHeader()->count() == rows
               && view->verticalScrollBar()->maximum() == std::max(rows - fitting, 0);
    };
    // On failure the macro returns from this helper alone; the calling test carries on with its
    // next line.
    QTRY_VERIFY_WITH_TIMEOUT(laidOut(), 30000);  // only bounds a hang
}

QString ViewState(const SkinListView* view)
{
    const QRect viewport = view->viewport()->geometry();
    const int rows = view->model()->rowCount();
    const QRect last = rows > 0 ? view->visualRect(view->model()->index(rows - 1, 0)) : QRect();
    return QStringLiteral("%1 rows, top row %2, viewport %3,%4 %5x%6, last row at y %7 height %8")
        .arg(rows)
        .arg(TopRow(view))
        .arg(viewport.x())
        .arg(viewport.y())
        .arg(viewport.width())
        .arg(viewport.height())
        .arg(last.y())
        .arg(last.height());
}

void Drop(SkinListView* view, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    // May live on the stack, because both events are delivered before sendEvent returns.
    QMimeData data;
    data.setUrls(urls);
    // A drop reaches the widget that took the drag's entry.
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
}

void UseOwnRuntimeFolder(const QString& name)
{
    const QString runtime = TestHome() + "/" + name;
    QDir().mkpath(runtime);
    // Owner-only access, as the XDG specification demands of a runtime folder. The variable
    // applies to the whole process and is not restored, so set it before anything reads it.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

bool WaitForJob(MainWindow& dialog, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // qWait runs the event loop, so signals queued for this thread get through while waiting. Call
    // it after the job has started: with nothing running it returns true at once. False means the
    // time ran out.
    while (dialog.Conversions().Running() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return !dialog.Conversions().Running();
}

}  // namespace test

// Call this before the step that opens the box, since a modal box blocks its caller in a loop of
// its own, where the timer keeps firing.
void test::WhenBoxShows(std::function<void(QMessageBox&)> act)
{
    // Polled, not a single shot: a shot could fire in another loop before the box is up.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before act, which may run an event loop and would otherwise be entered again.
        // Deletion is deferred because this lambda belongs to the timer's own connection.
        poll->stop();
        poll->deleteLater();
        act(*box);
    });
    poll->start(0);
}
