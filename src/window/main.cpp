// Wendrake: the application object and the program's entry.
#include "platform/termination_signals.h"
#include "qt_services.h"
#include "quillet_dlg.h"

#include <QApplication>

/// The application: runs the main window modally; the program ends when it closes.
class CQuilletApp {
public:
    int InitInstance()
    {
        InstallQtServices();
        CQuilletDlg dialog;
        // A logout or kill closes the window as its close button does: a running job stops and
        // removes its partial target first. Open questions and dialogs are closed before it.
        platform::DeliverTerminationSignals(&dialog, [&dialog] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget != &dialog && widget->isModal() && widget->isVisible())
                    widget->close();
            dialog.close();
        });
        dialog.exec();
        return 0;
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendrake"));
    QApplication::setOrganizationName(QStringLiteral("Quorbel"));
    CQuilletApp program;
    return program.InitInstance();
}
