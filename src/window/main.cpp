// Wendrake: the application object and the program's entry.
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
