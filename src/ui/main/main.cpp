// Wendrake: the application object and the program's entry.
#include "core/io/log.h"
#include "core/io/termination_signals.h"
#include "ui/main/qt_services.h"
#include "ui/main/list_controller.h"
#include "ui/main/main_window.h"
#include "ui/main/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

/// The application: runs the main window modally; the program ends when it closes.
class WendrakeApplication {
public:
    explicit WendrakeApplication(QStringList files) : m_files(std::move(files)) {}

    int InitInstance()
    {
        // What the hand-over and the listening find goes to the log, which the window would
        // only open later.
        InitLog();
        // `wendrake FILE...` while a window is open lists the files there instead.
        if (SingleInstance::HandOver(m_files))
            return 0;
        InstallQtServices();
        SingleInstance instance;
        if (!instance.Listen()) {
            // Said where a user who starts it from a terminal sees it, and kept in the log.
            const QString text =
                QStringLiteral("Running without single instance (each `wendrake FILE` opens its own window): %1")
                    .arg(instance.Problem());
            WriteLog(text);
            std::fprintf(stderr, "wendrake: %s\n", qPrintable(text));
        }
        MainWindow dialog;
        QObject::connect(&instance, &SingleInstance::FilesReceived, &dialog,
                         [&dialog](const QStringList& files) {
                             dialog.Lists().OpenFiles(files);
                             dialog.BringToFront();
                         });
        // A logout or kill closes the window as its close button does: a running job stops and
        // removes its partial target first. Open questions and dialogs are closed before it.
        platform::DeliverTerminationSignals(&dialog, [&dialog] { dialog.OnTerminationSignal(); });
        // The files of the command line are listed once the window shows, as a drop would.
        if (!m_files.isEmpty())
            QTimer::singleShot(0, &dialog, [this, &dialog] { dialog.Lists().OpenFiles(m_files); });
        dialog.exec();
        return 0;
    }

private:
    QStringList m_files;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendrake"));
    QApplication::setOrganizationName(QStringLiteral("Quorbel"));
    QApplication::setDesktopFileName(QStringLiteral("wendrake"));
    WendrakeApplication program(FilesFromArguments(QApplication::arguments().mid(1), QDir::currentPath()));
    return program.InitInstance();
}
