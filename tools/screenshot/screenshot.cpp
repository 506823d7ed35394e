// Shows the main window with the given files in its input list (and the first one converted
// into the output list) and saves a picture of it, for looking at the program without a desktop.
// Usage: wendrake-screenshot OUT.png [FILE...]
#include "window/qt_services.h"
#include "window/quillet_dlg.h"
#include "skin/wav_list_ctrl.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: wendrake-screenshot OUT.png [FILE...]\n");
        return 2;
    }
    InstallQtServices();
    CQuilletDlg dialog;
    for (int i = 2; i < argc; ++i)
        dialog.AddFileEntry(QString::fromLocal8Bit(argv[i]));
    if (dialog.InputList()->GetItemCount() > 1) {
        dialog.InputList()->SetItemSelected(0, true);
        dialog.InputList()->SetCurrentItem(1);
    }
    dialog.show();
    const QString out = QString::fromLocal8Bit(argv[1]);
    int status = 1;
    QTimer::singleShot(500, &dialog, [&] {
        // The window's own picture, with everything outside its outline transparent.
        QImage picture(dialog.size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setClipRegion(dialog.mask().isEmpty() ? QRegion(dialog.rect()) : dialog.mask());
        painter.drawPixmap(0, 0, dialog.grab());
        painter.end();
        status = picture.save(out) ? 0 : 1;
        dialog.close();
    });
    dialog.exec();
    return status;
}
