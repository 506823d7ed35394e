#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <QVector>

#include <vector>

/// What the now-playing mark shows of the player: a file that has played to its end stays the
/// player's file, so the mark stays, drawn apart from one that sounds.
enum class PlayingMark { Playing, Paused, Ended };

/// What one shown row of a skinned list looks like.
struct ListRowLook {
    QStringList texts;  // one per column
    bool selected = false;
    bool current = false;  // the file being converted
    bool problem = false;  // the file could not be converted
    bool playing = false;  // the file the player has
    int progress = -1;     // how far the row's conversion is, 0 to 100; -1 when not in work
    PlayingMark playingMark = PlayingMark::Playing;  // with playing: which glyph
};

/// The list's frame for painting: its skin, font, columns and colours.
struct ListLook {
    QRegion skin;  // where the list's bitmap is opaque
    QFont font;
    QVector<int> columnWidths;  // from the header
    int headerHeight = 20;
    int rowHeight = 12;
    QColor selected;
    QColor current;
    QColor problemText;
    QColor playingText;
    QColor progressBar = QColor(255, 255, 255);
};

/// text cut to fit width. A path keeps its file name whole while the name fits (the folders
/// give way in their middle); a name alone is cut in its middle, so its extension stays.
QString ElideFileText(const QString& text, const QFontMetrics& metrics, int width);
/// The first column's text box of a row and the box of any other cell.
QRect FirstCellRect(const QRect& row, const ListLook& look, const QFontMetrics& metrics);
QRect CellRect(const QRect& row, int left, int width, const QFontMetrics& metrics);

/// Paints the rows (the shown window, top first) over background, the skin under the list.
QImage RenderListRows(const QImage& background, const ListLook& look, const std::vector<ListRowLook>& rows);
