#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QStringList>
#include <QVector>

#include <vector>

/// What one shown row of a skinned list looks like.
struct ListRowLook {
    QStringList texts;  // one per column
    bool selected = false;
    bool current = false;  // the file being converted
    bool problem = false;  // the file could not be converted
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
};

/// Paints the rows (the shown window, top first) over background, the skin under the list.
QImage RenderListRows(const QImage& background, const ListLook& look, const std::vector<ListRowLook>& rows);
