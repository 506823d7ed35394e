#pragma once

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

    /// The next Add dialog picks these files with that filter index (or cancels when empty).
    void AnswerOpenFiles(const QStringList& files, int filterIndex = 1);
    /// The filter index the last Add dialog was opened with.
    int LastRequestedFilter() const { return m_lastFilter; }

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
    int m_lastFilter = -1;
    QString m_folder;
};

}  // namespace test
