/*
 * Carries out the platform layer's requests for message boxes, shell actions and file or folder
 * choices with Qt dialogs. A message box asked for on a worker thread crosses to the UI thread and
 * blocks the worker; both routes end in ShowBox, where MakeMessageBox builds the box and AnswerOf
 * translates Qt's result. A flag shared by the threads makes questions come back as No without a
 * box. The handlers use the application object when they are called, so it must exist by then.
 */
#include "ui/main/qt_services.h"

#include "core/io/dialogs.h"
#include "core/io/messagebox.h"
#include "core/io/shell.h"
#include "ui/skin/plain_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <atomic>

namespace {

// Atomic because workers read it in QtMessageBox::Show while another thread may set it.
std::atomic_bool g_suppressQuestions{false};

// Texts name files, and a name is never markup: every box shows its text as plain text.
void MakePlain(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(ShownText(box.text()));
}

platform::MessageAnswer ShowBox(const QString& text, const QString& caption, platform::MessageButtons buttons)
{
    // Only the two question kinds can be suppressed here: a notice asked for on the UI thread
    // still shows during a shutdown.
    const bool question =
        buttons == platform::MessageButtons::YesNoAll || buttons == platform::MessageButtons::YesNo;
    // Tested again on the UI thread: a worker's question may have been queued before the flag was
    // set and run only after it.
    if (question && g_suppressQuestions)
        return platform::MessageAnswer::No;
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(text, caption, buttons, QApplication::activeWindow());
    // The box must outlive exec(), since AnswerOf asks it which button was clicked.
    return AnswerOf(*box, box->exec());
}

class QtMessageBox : public platform::MessageBoxHandler {
public:
    platform::MessageAnswer Show(const QString& text, const QString& caption,
                                 platform::MessageButtons buttons) override
    {
        // A blocking queued call to one's own thread would deadlock, so the UI thread shows its
        // box directly.
        if (QThread::currentThread() == qApp->thread())
            return ShowBox(text, caption, buttons);
        // While the flag is set a worker does not wait for the UI thread at all, whatever the
        // buttons: even a plain notice is dropped and answered No.
        if (g_suppressQuestions)
            return platform::MessageAnswer::No;
        platform::MessageAnswer answer = platform::MessageAnswer::No;
        // The lambda may capture by reference because this frame stays blocked until it has run.
        QMetaObject::invokeMethod(
            qApp, [&] { answer = ShowBox(text, caption, buttons); }, Qt::BlockingQueuedConnection);
        return answer;
    }
};

class QtShell : public platform::ShellHandler {
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    void Beep() override { QApplication::beep(); }
};

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& caption,
                                            platform::MessageButtons buttons, QWidget* parent)
{
    std::unique_ptr<QMessageBox> box;
    switch (buttons) {
    case platform::MessageButtons::YesNoAll:
        box = std::make_unique<QMessageBox>(
            QMessageBox::Question, caption, text,
            QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, parent);
        box->setDefaultButton(QMessageBox::No);
        // With two "no" buttons Qt picks none for Escape, and a box without one ignores being
        // closed (as a logout closes it): closing it answers No.
        box->setEscapeButton(QMessageBox::No);
        break;
    case platform::MessageButtons::YesNo:
        box = std::make_unique<QMessageBox>(QMessageBox::Question, caption, text,
                                            QMessageBox::Yes | QMessageBox::No, parent);
        // Enter on a question that stops work or replaces something keeps what is there.
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        break;
    case platform::MessageButtons::OkOpenLog:
        box = std::make_unique<QMessageBox>(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
        // The only button given ActionRole; AnswerOf recognises it by that role.
        box->addButton(QStringLiteral("Open log"), QMessageBox::ActionRole);
        box->setDefaultButton(QMessageBox::Ok);
        break;
    case platform::MessageButtons::Ok:
        box = std::make_unique<QMessageBox>(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
        break;
    }
    MakePlain(*box);
    return box;
}

platform::MessageAnswer AnswerOf(const QMessageBox& box, int result)
{
    // A button added by its text has no standard button value for the switch below, so it is told
    // by its role first.
    if (box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::ActionRole)
        return platform::MessageAnswer::OpenLog;
    switch (result) {
    case QMessageBox::Yes: return platform::MessageAnswer::Yes;
    case QMessageBox::YesToAll: return platform::MessageAnswer::YesToAll;
    case QMessageBox::NoToAll: return platform::MessageAnswer::NoToAll;
    case QMessageBox::Ok: return platform::MessageAnswer::Ok;
    // No itself lands here, as does a result that names no button: a box that has a No button
    // answers No, a mere notice answers Ok.
    default:
        return box.standardButtons().testFlag(QMessageBox::No) ? platform::MessageAnswer::No
                                                                : platform::MessageAnswer::Ok;
    }
}

std::shared_ptr<platform::MessageBoxHandler> MakeQtMessageBox()
{
    return std::make_shared<QtMessageBox>();
}

void InstallQtServices()
{
    platform::InstallMessageBoxHandler(MakeQtMessageBox());
    platform::InstallShellHandler(std::make_shared<QtShell>());
    platform::InstallOpenFilesHandler([](const platform::OpenFilesRequest& request) {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(request.filters);
        if (!request.folder.isEmpty())
            dialog.setDirectory(request.folder);
        // Filter numbers count from 1: 2 selects filters[1], while 0 or a number past the end
        // leaves the dialog's own choice.
        if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
            dialog.selectNameFilter(request.filters[request.filterIndex - 1]);
        platform::OpenFilesAnswer answer;
        // The rest of the answer is filled in after a cancel too, so the caller must look at
        // accepted first.
        answer.accepted = dialog.exec() == QDialog::Accepted;
        // Several names typed in quotes come back relative; they mean the folder shown.
        const QDir shown = dialog.directory();
        for (const QString& file : dialog.selectedFiles())
            answer.files << QDir::cleanPath(shown.absoluteFilePath(file));
        // Back to counting from 1; a filter not in the list gives indexOf -1 and so 0.
        answer.filterIndex = int(request.filters.indexOf(dialog.selectedNameFilter())) + 1;
        answer.folder = shown.absolutePath();
        return answer;
    });
    platform::InstallBrowseFolderHandler([](const QString& title, const QString& initial) {
        // Cancelling returns an empty string.
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initial);
    });
}

void SuppressQuestionsForShutdown()
{
    g_suppressQuestions = true;
}

void ResumeQuestions()
{
    g_suppressQuestions = false;
}
