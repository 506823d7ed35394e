#pragma once

#include "ui/skin/list_roles.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QRegion>
#include <QVector>

class QPainter;

/// What the now-playing mark shows of the player: a file that has played to its end stays the
/// player's file, so the mark stays, drawn apart from one that sounds. The player's part of
/// RowMark, so that a row shows it with the same glyph.
enum class PlayingMark {
    Playing = int(RowMark::Playing),
    Paused = int(RowMark::Paused),
    Ended = int(RowMark::Ended)
};

constexpr RowMark ToRowMark(PlayingMark mark)
{
    return RowMark(int(mark));
}

/// The list's frame for painting: its skin, columns and colours.
struct ListLook {
    QRegion skin;  // where the list's bitmap is opaque
    QVector<int> columnWidths;  // from the header
    QColor selected = QColor(255, 165, 0);
    QColor current = QColor(142, 160, 220);  // rows in work
    QColor problemText = QColor(255, 128, 112);
    QColor playingText = QColor(110, 230, 160);
    QColor dimmedText = QColor(176, 176, 176);  // queued, skipped and stopped rows
    QColor progressBar = QColor(255, 255, 255);
    QColor background = QColor(0x13, 0x1a, 0x22);  // the list's own fill, under a plain row
};

/// The least contrast a row's text has with what lies under it (WCAG's level for normal text).
constexpr double kMinTextContrast = 4.5;
/// The contrast ratio of two colours as WCAG defines it, from 1 (alike) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
/// colour when it reads on background at kMinTextContrast; else the same hue made darker (on a
/// light background) or lighter (on a dark one) until it reads at 7:1 (or as near as it gets), so
/// that a changed colour is plainly legible rather than just so.
QColor ReadableOn(const QColor& colour, const QColor& background);

/// text cut to fit width. A path keeps its file name whole while the name fits (the folders
/// give way in their middle); a name alone is cut in its middle, so its extension stays.
QString ElideFileText(const QString& text, const QFontMetrics& metrics, int width);
/// The first column's text box of a row and the box of any other cell.
QRect FirstCellRect(const QRect& row, const ListLook& look, const QFontMetrics& metrics);
QRect CellRect(const QRect& row, int left, int width, const QFontMetrics& metrics);

/// The glyph before a row's first text, with its space; empty for a mark without one.
QString RowMarkGlyph(RowMark mark);
/// The first column's text as shown: the mark's glyph, then text elided to fit width with it.
QString RowLabelText(RowMark mark, const QString& text, const QFontMetrics& metrics, int width);
/// What a row's fill shows under its text: the colour of a row in work, of a selected row, or
/// the list's own.
QColor RowBackground(const ListLook& look, bool selected, bool inWork);
/// The colour of a row's texts over background: the mark's own colour (white without one), made
/// darker or lighter where it would not read (white on the orange selection would not).
QColor RowTextColour(const ListLook& look, RowMark mark, const QColor& background);
/// Paints the part of a row's highlight (selected or in work) and progress bar that lies in
/// part, within the skin; row is the whole row, which the bar's length is measured on.
void PaintRowFill(QPainter& painter, const QRect& row, const QRect& part, const ListLook& look, bool selected,
                  int progress);
/// Paints the first column's text (label: FirstCellRect) and another column's text (cell: CellRect).
void PaintFirstCell(QPainter& painter, const QRect& label, RowMark mark, const QString& text);
void PaintCell(QPainter& painter, const QRect& cell, const QString& text);
