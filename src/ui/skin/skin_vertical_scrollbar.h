#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class BitmapRegion;
class QScrollBar;

/// The thumb's place for a list state in a bar of some size.
struct ThumbGeometry {
    bool hasThumb = false;
    QRect track;
    QRect thumb;
    float step = 0;  // pixels of track per list item
};

ThumbGeometry ComputeThumbGeometry(QSize size, int items, int visibleRows, int top);
/// Where the bar stands beside a list of this geometry (in their parent): left of it, from the
/// middle of its header to a little above its foot.
QRect ScrollBarBeside(const QRect& list, int headerHeight);
QImage RenderScrollbar(const QImage& background, const ThumbGeometry& geometry);

/// The 5-pixel bar beside a skinned list. It drives an item view through the view's (hidden)
/// scroll bar, counted in rows.
class SkinVerticalScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit SkinVerticalScrollBar(QWidget* parent = nullptr);

    /// Drives bar (an item view's vertical scroll bar, scrolling per item) and redraws when
    /// its value or range changes.
    void SetScrollBar(QScrollBar* bar, const BitmapRegion* background);
    /// Draws the bar at once.
    void RedrawBar();
    ThumbGeometry Geometry() const;
    /// The view's scroll bar it drives; null before SetScrollBar.
    const QScrollBar* Driven() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// What moves the view: a page either way, or a drag by some rows.
    enum class Move { PageUp, PageDown, Rows };

    /// Moves the view as move says; rows (down when positive) only for a drag.
    void Scroll(Move move, int rows = 0);

    QScrollBar* m_bar = nullptr;                  // not owned
    const BitmapRegion* m_background = nullptr;  // not owned
    bool m_dragging = false;
    float m_step = 0;
    int m_referenceY = 0;
};
