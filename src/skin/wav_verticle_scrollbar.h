#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class CBitmapRegion;
class CWavListCtrl;

/// The thumb's place for a list state in a bar of some size.
struct ThumbGeometry {
    bool hasThumb = false;
    QRect track;
    QRect thumb;
    float step = 0;  // pixels of track per list item
};

ThumbGeometry ComputeThumbGeometry(QSize size, int items, int visibleRows, int top);
QImage RenderScrollbar(const QImage& background, const ThumbGeometry& geometry);

/// The 5-pixel bar beside a skinned list. It drives the list with relative row counts.
class CWavVerticleScrollbar : public QWidget {
    Q_OBJECT
public:
    explicit CWavVerticleScrollbar(QWidget* parent = nullptr);

    void SetList(CWavListCtrl* list, const CBitmapRegion* background);
    /// Draws the bar at once.
    void RedrawBar();
    ThumbGeometry Geometry() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CWavListCtrl* m_list = nullptr;               // not owned
    const CBitmapRegion* m_background = nullptr;  // not owned
    bool m_dragging = false;
    float m_step = 0;
    int m_referenceY = 0;
};
