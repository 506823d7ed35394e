#pragma once

#include "core/io/dialogs.h"
#include "ui/skin/list_roles.h"
#include "support/audio.h"
#include "support/recorders.h"
#include "ui/main/conversion_controller.h"
#include "ui/main/list_controller.h"
#include "ui/main/list_menus.h"
#include "ui/main/main_window.h"
#include "ui/main/player_controller.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class SkinListView;
class FileTableModel;

namespace test {

/// Answers the window's overwrite questions, the real boxes, as each shows: from a script, No
/// when it is empty; or leaves them open for the test to act on.
class QuestionBoxes : public QObject {
public:
    struct Shown {
        QString text;
        QString caption;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton escapeButton;
        Qt::WindowModality modality;
        Qt::TextFormat format;
    };
    QuestionBoxes();
    ~QuestionBoxes() override;
    void QueueAnswer(QMessageBox::StandardButton button);
    void LeaveOpen() { m_leaveOpen = true; }
    const QList<Shown>& Boxes() const { return m_shown; }
    QStringList Texts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Shown> m_shown;
    QList<QMessageBox::StandardButton> m_answers;
    bool m_leaveOpen = false;
};

/// A main window driven offscreen with recorders for its message boxes and the desktop, and an
/// open-file dialog that answers from a script.
struct WindowFixture {
    WindowFixture();
    ~WindowFixture();

    /// The next Add dialog picks these files with that filter index, last showing folder (or
    /// cancels when files is empty).
    void AnswerOpenFiles(const QStringList& files, int filterIndex = 1, const QString& folder = {});
    /// The filter index the last Add dialog was opened with.
    int LastRequestedFilter() const { return m_lastRequest.filterIndex; }
    /// What the last Add dialog was asked.
    const platform::OpenFilesRequest& LastRequest() const { return m_lastRequest; }

    QString Folder() const;  // a fresh folder for this fixture's files
    QString WriteWav(const QString& name, double seconds = 0.5, int rate = 22050);
    QString WriteMp3(const QString& name, double seconds = 0.5);
    QByteArray LogTail(qsizetype from) const;
    qsizetype LogSize() const;

    ScopedRecorder<MessageRecorder> messages;
    ScopedRecorder<ShellRecorder> shell;
    QuestionBoxes questions;
    std::unique_ptr<MainWindow> dialog;
    // The window's controllers, which most tests drive (the window shows what they decide).
    ListController& lists;
    PlayerController& players;
    ConversionController& conversions;

private:
    QStringList m_files;
    int m_filter = 1;
    bool m_cancel = true;
    QString m_answerFolder;
    platform::OpenFilesRequest m_lastRequest{{}, -1, {}};
    QString m_folder;
};

/// The paths of a list's rows, in order.
QStringList EntryPaths(const FileTableModel& model);
/// The text a list shows in its first column (the file name), row by row.
QStringList Names(const FileTableModel& model);
/// What a row of a list gives for a role (read from column 0 unless told).
QVariant RowData(const FileTableModel& model, int row, int role, int column = 0);
/// A cell's text as the list shows it.
QString CellText(const FileTableModel& model, int row, int column);
/// The mark a row's glyph and colour show.
RowMark MarkOf(const FileTableModel& model, int row);
/// Whether a row shows the player's mark (playing, paused or at its end).
bool ShowsPlaying(const FileTableModel& model, int row);
/// The rows that show a conversion under way.
QList<int> ConvertingRows(const FileTableModel& model);

/// Adds rows to a view's selection (whole rows), as Ctrl+click does.
void Select(SkinListView* view, const QList<int>& rows);
/// Takes rows out of a view's selection.
void Deselect(SkinListView* view, const QList<int>& rows);
bool IsSelected(const SkinListView* view, int row);
/// The selected rows, ascending.
QList<int> SelectedRowList(const SkinListView* view);
/// The first row whose top lies in the viewport, or -1.
int TopRow(const SkinListView* view);
/// Whether a row lies wholly inside the view's viewport.
bool RowInView(const SkinListView* view, int row);
/// Lets the event loop run until the view has laid out its rows (its scroll range covers them).
void WaitForLayout(const SkinListView* view);
/// The view's rows in sight and its viewport, for a failure's message.
QString ViewState(const SkinListView* view);
/// Drags local files and folders onto a view and drops them there, as a file manager does.
void Drop(SkinListView* view, const QStringList& paths);

/// Points the runtime folder, where the single-instance socket lies, at a folder of the test's
/// own (owner-only, as in a user's session).
void UseOwnRuntimeFolder(const QString& name);

/// Runs act on the next message box once it shows (from the loop of the box's own exec()).
void WhenBoxShows(std::function<void(QMessageBox&)> act);

/// Lets the event loop run until the dialog's job has ended; false when it still runs after
/// timeoutMs.
bool WaitForJob(MainWindow& dialog, int timeoutMs = 60000);

}  // namespace test
