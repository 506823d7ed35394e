/*
 * Paints the skin's pictures from code: the window face, the list shapes, the buttons in their
 * faces and the program icon. Each picture starts as a transparent canvas and is drawn with smooth
 * edges; all but the icon then pass through Flatten, which makes each pixel either solid or
 * magenta. A button goes from its id and face to a set of colours, then to a plate, then to the
 * glyph on top. The window face is built from back to front, as later layers cover earlier ones.
 * Positions come from the skin layout, so the drawn wells and seats lie where the layout puts the
 * controls.
 */
#include "skin_painter.h"

#include "ui/skin/meter.h"
#include "ui/skin/skin_layout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

using namespace skin_layout;

// Shared by several pictures that meet on screen: kListFill, for one, colours both the list areas
// of the window face and the separate list shapes, so a change here keeps them alike.
const QColor kFaceTop(0x2e, 0x39, 0x47);
const QColor kFaceBottom(0x19, 0x1f, 0x28);
const QColor kFrame(0x5b, 0x6c, 0x82);
const QColor kWell(0x0e, 0x13, 0x19);
const QColor kListFill(0x13, 0x1a, 0x22);
const QColor kText(0xe3, 0xee, 0xf7);
const QColor kMuted(0x7d, 0x8e, 0xa3);
const QColor kAccent(0x2f, 0xc7, 0xcc);

// The fill is needed: a new QImage holds whatever was in memory, and areas left undrawn must be
// transparent for Flatten to recognise them.
QImage Canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Sized in pixels, not points, so the text keeps its place in the fixed layout whatever the
// screen's resolution.
QFont Font(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// What varies between faces: top and bottom are the ends of the plate's gradient, border its
// outline, glyph the sign on it.
struct FaceColours {
    QColor top, bottom, border, glyph;
};

// The face a conversion button shows while its batch runs: the same plate, the word Cancel.
constexpr int kCancelGlyph = -1;

// Close and Cancel are drawn in reds as a warning. The warning colours the whole plate on hover
// but only the glyph when normal or pressed, and a disabled button shows none of it. Normal leaves
// the switch and gets the colours at the end.
FaceColours ColoursFor(int id, Face face)
{
    const bool danger = id == kIdClose || id == kCancelGlyph;
    switch (face) {
    case Face::Hover:
        return {danger ? QColor(0x8a, 0x3b, 0x40) : QColor(0x58, 0x72, 0x8f),
                danger ? QColor(0x5c, 0x26, 0x2b) : QColor(0x37, 0x46, 0x58), QColor(0x9a, 0xb4, 0xd0),
                danger ? QColor(0xff, 0xd0, 0xd0) : QColor(0xa4, 0xf6, 0xf8)};
    case Face::Pressed:
        return {QColor(0x1b, 0x22, 0x2b), QColor(0x2b, 0x35, 0x42), QColor(0x3c, 0x4a, 0x5a),
                danger ? QColor(0xd0, 0x5a, 0x5a) : QColor(0x26, 0xa2, 0xa6)};
    case Face::Disabled:  // flat and dim: no accent, the glyph barely above the plate
        return {QColor(0x2f, 0x37, 0x42), QColor(0x27, 0x2e, 0x38), QColor(0x3b, 0x45, 0x52),
                QColor(0x5c, 0x68, 0x76)};
    case Face::Normal: break;
    }
    return {QColor(0x45, 0x55, 0x6b), QColor(0x2a, 0x34, 0x42), QColor(0x63, 0x77, 0x90),
            danger ? QColor(0xff, 0x86, 0x86) : kAccent};
}

// Draws the gradient body with its border, then the highlight over it, so the glyph has to come
// afterwards.
void DrawPlate(QPainter& p, const QRectF& r, qreal radius, const FaceColours& c)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, c.top);
    gradient.setColorAt(1, c.bottom);
    p.setPen(QPen(c.border, 1.2));
    p.setBrush(gradient);
    p.drawRoundedRect(r, radius, radius);
    // A thin highlight along the upper inside edge.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(Qt::NoBrush);
    // The inner outline is 1.5 in from the edge, and its radius shrinks by the same amount so that
    // the corners stay parallel; the floor of 0 covers plates with nearly square corners.
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), std::max(radius - 1.5, 0.0),
                      std::max(radius - 1.5, 0.0));
}

void DrawGear(QPainter& p, QPointF c, qreal radius, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Eight teeth, 45 degrees apart. Each is drawn pointing up in coordinates turned about the
    // gear's centre; save and restore keep the turns from adding up.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45.0);
        p.drawRoundedRect(QRectF(-radius * 0.22, -radius * 1.05, radius * 0.44, radius * 0.5), 1, 1);
        p.restore();
    }
    QPainterPath ring;
    ring.addEllipse(c, radius * 0.78, radius * 0.78);
    QPainterPath hole;
    hole.addEllipse(c, radius * 0.34, radius * 0.34);
    // The ring covers the teeth's inner ends: they reach in to 0.55 of the radius, the ring out to
    // 0.78. The hole of 0.34 is cut out of the path, not painted over, so the plate's gradient
    // shows through it.
    p.drawPath(ring.subtracted(hole));
}

// Draws the sign for a button id, centred in area and scaled by s, so one set of proportions
// serves all button sizes. The brush is set for solid shapes; cases that draw lines set a pen of
// their own.
void DrawGlyph(QPainter& p, int id, const QRectF& area, const QColor& colour)
{
    const QPointF c = area.center();
    const qreal s = std::min(area.width(), area.height()) * 0.5;  // half the glyph's box
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The width follows the size but never falls below 2 pixels, so small buttons keep a visible
    // stroke.
    QPen stroke(colour, std::max(2.0, s * 0.28), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // A triangle twice size high, with its base 0.6 of size behind the centre and its tip 0.9
    // ahead; dx moves it sideways and right = false mirrors it. With size 10 and dx 0 the base
    // lies at x = -6 and the tip at +9.
    auto triangle = [&](qreal dx, qreal size, bool right) {
        const qreal d = right ? 1 : -1;
        p.drawPolygon(QPolygonF({QPointF(c.x() + dx - d * size * 0.6, c.y() - size),
                                 QPointF(c.x() + dx + d * size * 0.9, c.y()),
                                 QPointF(c.x() + dx - d * size * 0.6, c.y() + size)}));
    };
    switch (id) {
    case kIdPlay: triangle(s * 0.1, s * 0.75, true); break;
    case kIdStop:
        p.drawRoundedRect(QRectF(c.x() - s * 0.55, c.y() - s * 0.55, s * 1.1, s * 1.1), 1.5, 1.5);
        break;
    case kIdPause:
        p.drawRoundedRect(QRectF(c.x() - s * 0.6, c.y() - s * 0.65, s * 0.42, s * 1.3), 1, 1);
        p.drawRoundedRect(QRectF(c.x() + s * 0.18, c.y() - s * 0.65, s * 0.42, s * 1.3), 1, 1);
        break;
    case kIdNext:
        // The tip ends at -0.2 + 0.6 * 0.9 = 0.34 of s and the bar starts at 0.42, which leaves a
        // narrow gap. Previous is the mirror image, so a change here belongs there too.
        triangle(-s * 0.2, s * 0.6, true);
        p.drawRect(QRectF(c.x() + s * 0.42, c.y() - s * 0.6, s * 0.24, s * 1.2));
        break;
    case kIdPrevious:
        triangle(s * 0.2, s * 0.6, false);
        p.drawRect(QRectF(c.x() - s * 0.66, c.y() - s * 0.6, s * 0.24, s * 1.2));
        break;
    case kIdAdd:
        p.setPen(stroke);
        p.drawLine(QPointF(c.x() - s * 0.6, c.y()), QPointF(c.x() + s * 0.6, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s * 0.6), QPointF(c.x(), c.y() + s * 0.6));
        break;
    case kIdDelete:
        p.setPen(stroke);
        p.drawLine(QPointF(c.x() - s * 0.6, c.y()), QPointF(c.x() + s * 0.6, c.y()));
        break;
    case kIdOptions: DrawGear(p, c, s * 0.72, colour); break;
    case kIdTagEditor:
        p.drawEllipse(QPointF(c.x(), c.y() - s * 0.52), s * 0.16, s * 0.16);
        p.drawRoundedRect(QRectF(c.x() - s * 0.14, c.y() - s * 0.22, s * 0.28, s * 0.86), 1, 1);
        break;
    case kIdWebPageButton: {  // update: a circular arrow
        p.setPen(QPen(colour, std::max(2.0, s * 0.22), Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        const QRectF circle(c.x() - s * 0.55, c.y() - s * 0.55, s * 1.1, s * 1.1);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at 100 degrees and covers 280, which leaves a gap between 20 and 100 degrees
        // at the upper right.
        p.drawArc(circle, 100 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The arrowhead sits at the arc's 100-degree end, just left of the top, and points right
        // into the gap, so the arrow reads as turning clockwise. The sine is subtracted because y
        // grows downwards.
        const QPointF end(c.x() + s * 0.55 * std::cos(100 * std::numbers::pi / 180),
                          c.y() - s * 0.55 * std::sin(100 * std::numbers::pi / 180));
        p.drawPolygon(QPolygonF({end + QPointF(-s * 0.05, -s * 0.42), end + QPointF(s * 0.38, 0),
                                 end + QPointF(-s * 0.05, s * 0.42)}));
        break;
    }
    case kIdHelp:
    case kIdWavToMp3:
    case kIdMp3ToWav:
    case kCancelGlyph:
    case kIdOverviewPage: {
        p.setPen(colour);
        // The ids are compared as numbers here, so these must keep in step with the constants in
        // the case labels above; an id that matches none of them gets the last text.
        const QString text = id == 121            ? QStringLiteral("?")
                             : id == 100          ? QStringLiteral("WAV \u2192 MP3")
                             : id == 101          ? QStringLiteral("MP3 \u2192 WAV")
                             : id == kCancelGlyph ? QStringLiteral("\u25A0 Cancel")
                                                  : QStringLiteral("Wendrake online");
        // The question mark grows with its button, while the words stay at 13 pixels: with s = 10
        // both come to 13.
        p.setFont(Font(id == 121 ? int(s * 1.3) : 13, true));
        p.drawText(area, Qt::AlignCenter, text);
        break;
    }
    case kIdClose:  // close
        p.setPen(QPen(colour, std::max(2.0, s * 0.22), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - s * 0.45, c.y() - s * 0.45), QPointF(c.x() + s * 0.45, c.y() + s * 0.45));
        p.drawLine(QPointF(c.x() + s * 0.45, c.y() - s * 0.45), QPointF(c.x() - s * 0.45, c.y() + s * 0.45));
        break;
    case kIdMinimize:  // minimise
        p.setPen(QPen(colour, std::max(2.0, s * 0.22), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - s * 0.45, c.y() + s * 0.3), QPointF(c.x() + s * 0.45, c.y() + s * 0.3));
        break;
    // Also catches an id that has no case of its own, so a button added to the layout shows a lamp
    // until it gets a glyph.
    default:  // the inert button: a small lamp
        p.drawEllipse(c, s * 0.28, s * 0.28);
        break;
    }
}

// A recess: a dark fill with a darker outline, and a light line just beneath it.
void DrawWell(QPainter& p, const QRectF& r, qreal radius)
{
    p.setPen(QPen(QColor(0x07, 0x0a, 0x0e), 1));
    p.setBrush(kWell);
    p.drawRoundedRect(r, radius, radius);
    // Light catches the lower edge of a recess.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    p.setBrush(Qt::NoBrush);
    // The line stops short by the radius at both ends, as it would otherwise run past the rounded
    // corners.
    p.drawLine(QPointF(r.left() + radius, r.bottom() + 0.5), QPointF(r.right() - radius, r.bottom() + 0.5));
}

// Draws the fixed part of the meter into the window face, from the outside in: bezel, face, ticks
// with their numbers, caption. The needle is not part of it.
void DrawDial(QPainter& p)
{
    const QRect m = skin_layout::kMeter;
    // Whole-number arithmetic, with fractions dropped: 9 * 168 / 21 is 72, and a tenth of that
    // gives 7. The centre thus lies 7 pixels below the middle, which leaves more room above it for
    // the arc of the scale.
    const QPointF c(m.left() + m.width() / 2, m.top() + m.height() / 2 + (9 * 168 / 21) / 10);
    // Also divided as whole numbers: for a meter of 162 by 168 the larger side gives a radius of 9
    // * 168 / 21 = 72.
    const qreal R = 9 * std::max(m.width(), m.height()) / 21;

    QRadialGradient bezel(c, R + 8);
    bezel.setColorAt(0.85, QColor(0x3a, 0x47, 0x57));
    bezel.setColorAt(1.0, QColor(0x1d, 0x24, 0x2e));
    p.setPen(QPen(kFrame, 1));
    p.setBrush(bezel);
    // The face drawn next reaches to R + 3, so only the outer 4 pixels of this disc stay visible
    // as a rim.
    p.drawEllipse(c, R + 7, R + 7);
    // The gradient's centre is a third of the radius above the dial's, so the light seems to fall
    // from above.
    QRadialGradient face(c - QPointF(0, R / 3), R * 1.4);
    face.setColorAt(0, QColor(0x24, 0x2f, 0x3c));
    face.setColorAt(1, QColor(0x0b, 0x0f, 0x14));
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawEllipse(c, R + 3, R + 3);

    // The scale runs from 185° (0 %) to 20° (100 %), as the needle does.
    p.setFont(Font(10, true));
    for (int v = 0; v <= 100; v += 5) {
        // 165 degrees spread over 100 percent are 1.65 for each: 50 lies at 185 - 82.5 = 102.5
        // degrees. Angles run anticlockwise from the right, so rising values move the tick
        // clockwise.
        const qreal a = (185.0 - 1.65 * v) * std::numbers::pi / 180.0;
        const bool major = v % 25 == 0;
        const QColor colour = v >= 80 ? kAccent : QColor(0xa9, 0xbc, 0xcf);
        p.setPen(QPen(colour, major ? 2.2 : 1.2, Qt::SolidLine, Qt::RoundCap));
        const qreal outer = R - 4;
        // Ticks share their outer end; the numbered ones at 0, 25, 50, 75 and 100 are 10 pixels
        // long, the others 5.
        const qreal inner = major ? R - 14 : R - 9;
        p.drawLine(QPointF(c.x() + outer * std::cos(a), c.y() - outer * std::sin(a)),
                   QPointF(c.x() + inner * std::cos(a), c.y() - inner * std::sin(a)));
        if (major) {
            p.setPen(kText);
            // The box is reckoned within the meter, so it has to be moved by the meter's corner to
            // land on the window face.
            p.drawText(MeterLabelBox(m.size(), v).translated(m.topLeft()), Qt::AlignCenter,
                       QString::number(v));
        }
    }
    p.setPen(kMuted);
    p.setFont(Font(9, true));
    p.drawText(QRectF(c.x() - 40, c.y() + R * 0.35, 80, 14), Qt::AlignCenter, QStringLiteral("PROGRESS %"));
}

}  // namespace

// Bitmaps without alpha mark their outside with magenta. A pixel of alpha 128 or more keeps its
// colour and becomes solid, one of 127 or less turns magenta, so soft edges become hard ones and
// no half-magenta fringe is left.
QImage Flatten(const QImage& canvas)
{
    QImage out(canvas.size(), QImage::Format_RGB32);
    // In this format the colours are not multiplied by alpha, so an edge pixel that is kept has
    // its full colour and does not come out darker. The casts below also rely on its 32-bit
    // pixels.
    const QImage source = canvas.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            row[x] =
                qAlpha(in[x]) >= 128 ? qRgb(qRed(in[x]), qGreen(in[x]), qBlue(in[x])) : qRgb(255, 0, 255);
    }
    return out;
}

// Paints the whole background that the controls sit on. What lies outside the rounded outline is
// left transparent and so ends up magenta.
QImage PaintWindowFace()
{
    using namespace skin_layout;
    QImage canvas = Canvas(kWindowWidth, kWindowHeight);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The half-pixel offset puts the outline's middle on pixel centres, which keeps it crisp and
    // inside the picture.
    const QRectF outer(0.5, 0.5, kWindowWidth - 1, kWindowHeight - 1);
    QLinearGradient body(outer.topLeft(), outer.bottomLeft());
    body.setColorAt(0, kFaceTop);
    body.setColorAt(1, kFaceBottom);
    p.setPen(QPen(kFrame, 1.5));
    p.setBrush(body);
    p.drawRoundedRect(outer, 22, 22);
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    p.setBrush(Qt::NoBrush);
    // 4 pixels further in, with radius 22 - 4 = 18, so the inner line runs parallel to the
    // outline.
    p.drawRoundedRect(outer.adjusted(4, 4, -4, -4), 18, 18);

    // Title
    p.setPen(kText);
    p.setFont(Font(19, true));
    p.drawText(QPointF(24, 33), QStringLiteral("Wendrake"));
    p.setPen(kAccent);
    p.setFont(Font(11));
    p.drawText(QPointF(136, 32), QStringLiteral("WAV \u21c4 MP3 converter"));

    // Wells: the lists with their scroll bars, the position bar, the meter.
    for (const QRect& list : {kInputList, kOutputList})
        DrawWell(p, QRectF(list).adjusted(-9, -3, 3, 3), 9);
    // Painted after the wells, which are larger than the lists and would cover it. The corner
    // radius of 6 is the one PaintListShape uses, so the two coincide.
    p.setPen(Qt::NoPen);
    p.setBrush(kListFill);
    for (const QRect& list : {kInputList, kOutputList})
        p.drawRoundedRect(QRectF(list), 6, 6);
    DrawWell(p, QRectF(kPositionBar).adjusted(-4, -1, 4, 1), 9);
    DrawDial(p);

    // Section captions.
    p.setFont(Font(10, true));
    p.setPen(kMuted);
    p.drawText(QPointF(kOutputList.left(), kOutputList.top() - 9), QStringLiteral("CONVERTED FILES"));
    p.drawText(QPointF(kInputList.left() + 250, kInputList.top() - 9), QString());

    // Seats under the buttons, so that they sit in the face.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    for (const auto& b : kButtons) {
        // Reaches 2.5 pixels below the button but only 0.5 above, so the dark seat shows mostly
        // underneath, like a shadow.
        const QRectF seat = QRectF(b.x, b.y, b.width, b.height).adjusted(-1.5, -0.5, 1.5, 2.5);
        // Follows the shapes PaintButton gives: a circle for 40 by 40 (radius 21.5), a pill for
        // 120 by 30 (15), and plain rounded corners of 10 for the rest. Change the size tests in
        // both places together.
        const qreal radius = b.width == b.height ? b.width / 2.0 + 1.5
                                                 : (b.height <= 34 && b.width > 100 ? b.height / 2.0 : 10);
        p.drawRoundedRect(seat, radius, radius);
    }
    // The painter has to finish before Flatten reads the canvas it is drawing on.
    p.end();
    return Flatten(canvas);
}

// The outline of a list as a solid shape, with magenta in the corners. It needs no half-pixel
// offset, as there is no pen.
QImage PaintListShape(int width, int height)
{
    QImage canvas = Canvas(width, height);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kListFill);
    p.drawRoundedRect(QRectF(0, 0, width, height), 6, 6);
    p.end();
    return Flatten(canvas);
}

QImage PaintButton(int id, int width, int height, Face face)
{
    QImage canvas = Canvas(width, height);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const FaceColours colours = ColoursFor(id, face);
    const QRectF r(0.5, 0.5, width - 1, height - 1);
    const bool round = width == height;
    // Equal sides make a circle and wide, low buttons a pill; others get corners of 9, one less
    // than their seat in the window face.
    const qreal radius = round ? width / 2.0 : (width > 100 && height <= 34 ? height / 2.0 : 9);
    DrawPlate(p, r, radius, colours);
    // The glyph of a pressed button moves one pixel right and down while the plate stays put,
    // which makes it look pushed in.
    const QPointF shift = face == Face::Pressed ? QPointF(1, 1) : QPointF(0, 0);
    DrawGlyph(p, id, r.translated(shift).adjusted(2, 2, -2, -2), colours.glyph);
    p.end();
    return Flatten(canvas);
}

// The cancel id is none of the layout's buttons; it only picks the red colours and the word in the
// drawing functions.
QImage PaintCancelButton(int width, int height, Face face)
{
    return PaintButton(kCancelGlyph, width, height, face);
}

// All measures are fractions of size, so each icon is drawn afresh, not scaled down from a large
// one. The canvas is returned without Flatten, so the smooth edges keep their alpha.
QImage PaintIcon(int size)
{
    QImage canvas = Canvas(size, size);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient plate(0, 0, 0, s);
    plate.setColorAt(0, kFaceTop);
    plate.setColorAt(1, kFaceBottom);
    // The frame thins with the icon: 4 pixels at 256, a quarter of a pixel at 16.
    p.setPen(QPen(kFrame, s / 64));
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.2, s * 0.2);
    const QPointF c(s / 2, s * 0.56);
    p.setPen(QPen(kAccent, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Starts at 20 degrees and covers 165, so it spans the same 20 to 185 degrees as the scale of
    // the window's dial.
    p.drawArc(QRectF(c.x() - s * 0.32, c.y() - s * 0.32, s * 0.64, s * 0.64), 20 * 16, 165 * 16);
    p.setPen(QPen(QColor(0xe3, 0xee, 0xf7), s * 0.05, Qt::SolidLine, Qt::RoundCap));
    // The needle stands at 60 degrees, which on the dial's scale would be (185 - 60) / 1.65, about
    // 76 percent.
    const qreal a = 60 * std::numbers::pi / 180;
    p.drawLine(c, QPointF(c.x() + s * 0.28 * std::cos(a), c.y() - s * 0.28 * std::sin(a)));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe3, 0xee, 0xf7));
    p.drawEllipse(c, s * 0.06, s * 0.06);
    p.end();
    return canvas;
}
