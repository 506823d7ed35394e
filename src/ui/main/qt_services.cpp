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

std::atomic_bool g_suppressQuestions{false};

// Texts name files, and a name is never markup: every box shows its text as plain text.
void MakePlain(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(ShownText(box.text()));
}

platform::MessageAnswer ShowBox(const QString& text, const QString& caption, platform::MessageButtons buttons)
{
    QWidget* parent = QApplication::activeWindow();
    if (buttons == platform::MessageButtons::YesNoAll) {
        if (g_suppressQuestions)
            return platform::MessageAnswer::No;
        QMessageBox box(QMessageBox::Question, caption, text,
                        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, parent);
        MakePlain(box);
        box.setDefaultButton(QMessageBox::No);
        // With two "no" buttons Qt picks none for Escape, and a box without one ignores being
        // closed (as a logout closes it): closing it answers No.
        box.setEscapeButton(QMessageBox::No);
        switch (box.exec()) {
        case QMessageBox::Yes: return platform::MessageAnswer::Yes;
        case QMessageBox::YesToAll: return platform::MessageAnswer::YesToAll;
        case QMessageBox::NoToAll: return platform::MessageAnswer::NoToAll;
        default: return platform::MessageAnswer::No;
        }
    }
    if (buttons == platform::MessageButtons::YesNo) {
        if (g_suppressQuestions)
            return platform::MessageAnswer::No;
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
        MakePlain(box);
        // Enter on a question that stops work or replaces something keeps what is there.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? platform::MessageAnswer::Yes : platform::MessageAnswer::No;
    }
    if (buttons == platform::MessageButtons::OkOpenLog) {
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
        MakePlain(box);
        const QAbstractButton* openLog = box.addButton(QStringLiteral("Open log"), QMessageBox::ActionRole);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return box.clickedButton() == openLog ? platform::MessageAnswer::OpenLog : platform::MessageAnswer::Ok;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    MakePlain(box);
    box.exec();
    return platform::MessageAnswer::Ok;
}

class QtMessageBox : public platform::MessageBoxHandler {
public:
    platform::MessageAnswer Show(const QString& text, const QString& caption,
                                 platform::MessageButtons buttons) override
    {
        if (QThread::currentThread() == qApp->thread())
            return ShowBox(text, caption, buttons);
        if (g_suppressQuestions)
            return platform::MessageAnswer::No;
        platform::MessageAnswer answer = platform::MessageAnswer::No;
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
        if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
            dialog.selectNameFilter(request.filters[request.filterIndex - 1]);
        platform::OpenFilesAnswer answer;
        answer.accepted = dialog.exec() == QDialog::Accepted;
        // Several names typed in quotes come back relative; they mean the folder shown.
        const QDir shown = dialog.directory();
        for (const QString& file : dialog.selectedFiles())
            answer.files << QDir::cleanPath(shown.absoluteFilePath(file));
        answer.filterIndex = int(request.filters.indexOf(dialog.selectedNameFilter())) + 1;
        answer.folder = shown.absolutePath();
        return answer;
    });
    platform::InstallBrowseFolderHandler([](const QString& title, const QString& initial) {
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
