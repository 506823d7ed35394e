#pragma once

#include "core/io/messagebox.h"
#include "core/io/shell.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>

namespace test {

/// Records every message box and answers from a script; when the script is empty, No to a
/// question and OK to anything else (a report, or one that offers to open the log).
class MessageRecorder : public platform::MessageBoxHandler {
public:
    struct Shown {
        QString text;
        QString caption;
        platform::MessageButtons buttons;
    };

    platform::MessageAnswer Show(const QString& text, const QString& caption,
                                 platform::MessageButtons buttons) override;
    void QueueAnswer(platform::MessageAnswer answer);
    QList<Shown> Messages() const;
    QStringList Texts() const;

private:
    mutable std::mutex m_mutex;
    QList<Shown> m_shown;
    QList<platform::MessageAnswer> m_answers;
};

/// Records what the program asked the desktop to open, and the beeps.
class ShellRecorder : public platform::ShellHandler {
public:
    bool OpenUrl(const QUrl& url) override;
    void Beep() override;
    /// Whether OpenUrl reports success (a desktop that can start a program); true at first.
    void SetOpens(bool opens);
    QList<QUrl> Opened() const;
    int Beeps() const;

private:
    mutable std::mutex m_mutex;
    QList<QUrl> m_opened;
    int m_beeps = 0;
    bool m_opens = true;
};

/// Installs a recorder for the life of this object and puts the previous handler back after.
template <class Recorder>
class ScopedRecorder {
public:
    ScopedRecorder() : m_recorder(std::make_shared<Recorder>()) { m_previous = Install(m_recorder); }
    ~ScopedRecorder() { Install(m_previous); }
    Recorder* operator->() const { return m_recorder.get(); }

private:
    static auto Install(std::shared_ptr<platform::MessageBoxHandler> h)
    {
        return platform::InstallMessageBoxHandler(std::move(h));
    }
    static auto Install(std::shared_ptr<platform::ShellHandler> h)
    {
        return platform::InstallShellHandler(std::move(h));
    }

    std::shared_ptr<Recorder> m_recorder;
    decltype(Install(std::shared_ptr<Recorder>())) m_previous;
};

}  // namespace test
