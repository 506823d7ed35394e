#pragma once

#include "platform/output_file.h"

#include <QEvent>
#include <QString>

#include <cstdint>
#include <optional>

// The messages a conversion job posts to the main window, as custom event types with their
// traditional numbers (all between QEvent::User and QEvent::MaxUser).
enum JobMessage : int {
    WM_JOB_COMPLETE = 0x101D,    // wParam: successful runs; lParam: kind
    WM_JOB_FILE_DONE = 0x101E,   // path: the target; source; success: the run's result, reason; lParam: kind
    WM_JOB_FILE_START = 0x101F,  // wParam: input-list row; lParam: kind
    WM_JOB_PROGRESS = 0x1021,    // wParam: percent of the current file
    WM_JOB_FILE_SKIPPED = 0x1022,  // path: the target (or empty); source; lParam: kind
};
// Several files of a batch may be in work at once: the per-file messages (start, progress, done)
// also carry the input-list row of their file (InputRow()).

/// One posted job message. It owns its path, so nothing has to be freed by the receiver.
class JobEvent : public QEvent {
public:
    JobEvent(JobMessage message, intptr_t wParam, intptr_t lParam, QString path = {}, QString source = {},
             bool success = false, std::optional<platform::FileIdentity> written = std::nullopt,
             QString reason = {})
        : QEvent(QEvent::Type(message)), m_wParam(wParam), m_lParam(lParam), m_path(std::move(path)),
          m_source(std::move(source)), m_success(success), m_written(written), m_reason(std::move(reason))
    {
    }
    /// WM_JOB_FILE_START: the input-list row of the file.
    int Row() const { return int(m_wParam); }
    /// The input-list row of the file a start, progress or done message is about (-1: none).
    int InputRow() const { return m_row; }
    JobEvent* ForRow(int row)
    {
        m_row = row;
        return this;
    }
    /// WM_JOB_FILE_DONE: the check of the target its source's removal waits for (empty when it
    /// passed); nothing when no check was made.
    JobEvent* Checked(std::optional<QString> problem)
    {
        m_checkProblem = std::move(problem);
        return this;
    }
    const std::optional<QString>& CheckProblem() const { return m_checkProblem; }
    /// WM_JOB_PROGRESS: percent of the current file.
    intptr_t Percent() const { return m_wParam; }
    /// WM_JOB_COMPLETE: how many runs succeeded.
    int Successes() const { return int(m_wParam); }
    /// The job's kind (a JobKind), on every message but WM_JOB_PROGRESS.
    int Kind() const { return int(m_lParam); }
    /// WM_JOB_FILE_DONE: the target, the source and the run's result.
    const QString& Target() const { return m_path; }
    const QString& Source() const { return m_source; }
    bool Ok() const { return m_success; }
    /// The target as the run left it, so that a source is deleted only while its output is still
    /// the file its run wrote.
    const std::optional<platform::FileIdentity>& Written() const { return m_written; }
    /// Why the file could not be converted (a failed WM_JOB_FILE_DONE).
    const QString& Reason() const { return m_reason; }

private:
    intptr_t m_wParam;
    intptr_t m_lParam;
    QString m_path;
    QString m_source;
    bool m_success;
    std::optional<platform::FileIdentity> m_written;
    QString m_reason;
    std::optional<QString> m_checkProblem;
    int m_row = -1;
};
