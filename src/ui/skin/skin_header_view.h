#pragma once

#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>

class BitmapRegion;

/// One heading as the header paints it.
struct HeaderItem {
    int left = 0;
    int right = 0;
    QString text;
};

/// The band pieces: the left edge (2 × 18), the right edge (2 × 18) and the fill (1 × 18).
QImage HeaderLeftPiece();
QImage HeaderRightPiece();
QImage HeaderFillPiece();

constexpr int kHeaderBandHeight = 18;

/// The header over background (the skin under it, of the header's size).
QImage RenderHeader(const QImage& background, const QVector<HeaderItem>& items, const QFont& font);

/// The skinned column header of a SkinListView. Columns can be resized by dragging their right
/// edges; each change is reported with HeaderItemChanged(index).
class SkinHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit SkinHeaderView(QWidget* parent = nullptr);

    void SetBackground(const BitmapRegion* background) { m_background = background; }
    const BitmapRegion* Background() const { return m_background; }

    void InsertItem(int index, const QString& text, int width);
    /// Removes every heading.
    void Clear();
    int ItemCount() const { return int(m_texts.size()); }
    int ItemWidth(int index) const { return m_widths.value(index); }
    void SetItemWidth(int index, int width);
    QVector<HeaderItem> Items() const;

Q_SIGNALS:
    void HeaderItemChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int EdgeAt(int x) const;  // the column whose right edge is within 3 pixels of x, or -1

    const BitmapRegion* m_background = nullptr;  // not owned
    QVector<QString> m_texts;
    QVector<int> m_widths;
    int m_resizing = -1;
    int m_pressX = 0;
    int m_pressWidth = 0;
};
