// Shows the main window with the given files in its input list and saves a picture of it, for
// looking at the program without a desktop; beside it OUT-options.png and OUT-tags.png show the
// options sheet (OUT-encoder.png and OUT-formats.png its other pages) and the tag editor (for the first listed MP3 file).
// Usage: wendrake-screenshot OUT.png [FILE...]
#include "ui/options/options_sheet.h"
#include "ui/skin/skin_list_view.h"
#include "ui/tageditor/tag_editor_dialog.h"
#include "ui/main/qt_services.h"
#include "ui/main/conversion_controller.h"
#include "ui/main/list_controller.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QPainter>
#include <QTabWidget>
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
    MainWindow dialog;
    for (int i = 2; i < argc; ++i)
        dialog.Lists().AddFileEntry(QString::fromLocal8Bit(argv[i]));
    if (dialog.InputList()->model()->rowCount() > 0)
        dialog.Lists().SelectOnly(0);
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

        const QString base = out.left(out.lastIndexOf(QLatin1Char('.')));
        OptionsSheet sheet(QStringLiteral("Options"), &dialog);
        sheet.SetEncoderSettings(dialog.Conversions().EncoderConfig());
        sheet.SetOutputOptions(&dialog.Conversions().OutputOptions());
        sheet.show();
        sheet.grab().save(base + QStringLiteral("-options.png"));
        sheet.Tabs()->setCurrentIndex(1);
        sheet.grab().save(base + QStringLiteral("-encoder.png"));
        sheet.Tabs()->setCurrentIndex(2);
        sheet.grab().save(base + QStringLiteral("-formats.png"));
        sheet.hide();
        for (int i = 2; i < argc; ++i) {
            const QString path = QString::fromLocal8Bit(argv[i]);
            if (path.endsWith(QLatin1String(".mp3"))) {
                TagEditorDialog editor(path, QStringLiteral("Wendrake"));
                editor.show();
                editor.grab().save(base + QStringLiteral("-tags.png"));
                break;
            }
        }
        dialog.close();
    });
    dialog.exec();
    return status;
}
