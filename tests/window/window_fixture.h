#pragma once

#include "platform/dialogs.h"
#include "support/audio.h"
#include "support/recorders.h"
#include "window/quillet_dlg.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace test {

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
    std::unique_ptr<CQuilletDlg> dialog;

private:
    QStringList m_files;
    int m_filter = 1;
    bool m_cancel = true;
    QString m_answerFolder;
    platform::OpenFilesRequest m_lastRequest{{}, -1, {}};
    QString m_folder;
};

/// The paths of a list's entries, in order.
QStringList EntryPaths(const CWavListCtrl* list);

/// Points the runtime folder, where the single-instance socket lies, at a folder of the test's
/// own (owner-only, as in a user's session).
void UseOwnRuntimeFolder(const QString& name);

/// Lets the event loop run until the dialog's job has ended; false when it still runs after
/// timeoutMs.
bool WaitForJob(CQuilletDlg& dialog, int timeoutMs = 60000);

}  // namespace test
