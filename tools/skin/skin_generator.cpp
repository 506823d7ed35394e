// Writes every skin bitmap of the main window into the folder given on the command line.
#include "ui/skin/skin_layout.h"
#include "skin_painter.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Writes one picture as a 24-bit BMP, which has no alpha; that loses nothing here, since the
// painters have already turned transparency into a solid colour. A failure is printed and
// returned, so the caller can go on with the rest.
bool Save(const QImage& image, const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".bmp");
    if (image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

// Exits with 0 when all was written, 1 when at least one file failed and 2 for wrong arguments, so
// a build step can tell them apart.
int main(int argc, char** argv)
{
    // Qt needs the application object before fonts can be used, and several of the painters draw
    // text.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendrake-skin-generator FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    // &= evaluates its right side even when ok is already false, so one failure does not keep
    // later bitmaps from being tried and reported.
    bool ok = Save(PaintWindowFace(), folder, QStringLiteral("jm"));
    ok &= Save(PaintListShape(skin_layout::kInputList.width(), skin_layout::kInputList.height()), folder,
               QStringLiteral("x1"));
    ok &= Save(PaintListShape(skin_layout::kOutputList.width(), skin_layout::kOutputList.height()), folder,
               QStringLiteral("x2"));
    for (const auto& b : skin_layout::kButtons) {
        const QString base = QString::fromLatin1(b.base);
        // The suffix names the face: none for normal, -1 pressed, -2 hover, -3 disabled.
        ok &= Save(PaintButton(b.id, b.width, b.height, Face::Normal), folder, base);
        ok &= Save(PaintButton(b.id, b.width, b.height, Face::Hover), folder, base + QStringLiteral("-2"));
        ok &= Save(PaintButton(b.id, b.width, b.height, Face::Disabled), folder, base + QStringLiteral("-3"));
        if (b.ownPressedFace)
            ok &= Save(PaintButton(b.id, b.width, b.height, Face::Pressed), folder,
                       base + QStringLiteral("-1"));
        // The conversion buttons turn into Cancel while they work, so they need a second set; it
        // has no disabled face.
        if (b.id == skin_layout::kIdWavToMp3 || b.id == skin_layout::kIdMp3ToWav) {
            const QString cancel = base + QStringLiteral("-cancel");
            ok &= Save(PaintCancelButton(b.width, b.height, Face::Normal), folder, cancel);
            ok &= Save(PaintCancelButton(b.width, b.height, Face::Hover), folder,
                       cancel + QStringLiteral("-2"));
            ok &= Save(PaintCancelButton(b.width, b.height, Face::Pressed), folder,
                       cancel + QStringLiteral("-1"));
        }
    }
    // The icon lives beside the executables, next to the bmp folder.
    const QString icon = folder + QStringLiteral("/../wendrake.png");
    // Saved as PNG and not through Save, because the icon keeps its soft, partly transparent
    // edges.
    if (!PaintIcon(256).save(icon, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(icon));
        ok = false;
    }
    // And drawn at each size of the desktop's icon theme, for the package.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Both %1 take the same number, so 16 gives icons/hicolor/16x16/apps.
        const QString themed = folder + QStringLiteral("/../icons/hicolor/%1x%1/apps").arg(size);
        if (!QDir().mkpath(themed)
            || !PaintIcon(size).save(themed + QStringLiteral("/wendrake.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %d-pixel icon in %s\n", size, qPrintable(themed));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
