/*
 * Keeps what the program shows, opens or beeps in lists and counters that a test reads back
 * afterwards. The handlers and the accessors may run on different threads, so the shared fields
 * are reached under a mutex and handed out as copies.
 */
#include "recorders.h"

namespace test {

platform::MessageAnswer MessageRecorder::Show(const QString& text, const QString& caption,
                                              platform::MessageButtons buttons)
{
    std::lock_guard lock(m_mutex);
    m_shown.append({text, caption, buttons});
    // Answers are used up in the order they were queued, one for each box, whatever its buttons.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // An unscripted question is declined; a report is acknowledged.
    const bool question =
        buttons == platform::MessageButtons::YesNo || buttons == platform::MessageButtons::YesNoAll;
    return question ? platform::MessageAnswer::No : platform::MessageAnswer::Ok;
}

void MessageRecorder::QueueAnswer(platform::MessageAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.append(answer);
}

QList<MessageRecorder::Shown> MessageRecorder::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

QStringList MessageRecorder::Texts() const
{
    QStringList texts;
    // Messages() takes the lock, so it must not be held here: std::mutex is not recursive.
    for (const Shown& s : Messages())
        texts << s.text;
    return texts;
}

bool ShellRecorder::OpenUrl(const QUrl& url)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the result is given, so a refused URL is listed too.
    m_opened.append(url);
    return m_opens;
}

void ShellRecorder::SetOpens(bool opens)
{
    std::lock_guard lock(m_mutex);
    m_opens = opens;
}

void ShellRecorder::Beep()
{
    std::lock_guard lock(m_mutex);
    ++m_beeps;
}

QList<QUrl> ShellRecorder::Opened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

int ShellRecorder::Beeps() const
{
    std::lock_guard lock(m_mutex);
    return m_beeps;
}

}  // namespace test
