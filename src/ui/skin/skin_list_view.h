#pragma once

#include "ui/skin/bitmap_region.h"

#include <QStringList>
#include <QTableView>

#include <QList>
#include <QMetaObject>

#include <memory>

class SkinHeaderView;
class RowStateEvents;

/// The dropped paths a skinned list takes, in their order: audio files (AcceptsName) and folders,
/// which bring the audio files below them.
QStringList ListablePaths(const QStringList& paths);

class RowDelegate;
class SkinVerticalScrollBar;

/// The skinned file list as an item view over a model with the list_roles: the skin's outline,
/// its header and its 5-pixel scroll bar, rows painted by RowDelegate. Rows are selected
/// whole (extended selection), reach the keyboard (Tab, arrows, Shift to extend) and assistive
/// technology (a table of rows and cells). Owned and used by the UI thread only.
class SkinListView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 20;

    explicit SkinListView(QWidget* parent = nullptr);
    ~SkinListView() override;

    /// Creates the scroll bar beside the list on the parent, loads the list's outline and takes
    /// its size; drops of audio files and folders are taken when acceptDrops.
    void InitSkin(bool acceptDrops, const QString& skinPath, const BitmapRegion* background);
    void setModel(QAbstractItemModel* model) override;
    /// Lays out rows just added first, so that scrolling to one of them goes all the way.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    /// The width of a column, in the skinned header and the view alike (after setModel).
    void SetColumnWidth(int column, int width);

    int RowHeight() const { return m_rowHeight; }
    /// The rows that fit wholly below the header.
    int VisibleRows() const;
    /// Where Shift extends the selection from.
    int Anchor() const { return m_anchor; }
    SkinHeaderView* Header() const { return m_header; }
    SkinVerticalScrollBar* ScrollBar() const { return m_scrollBar.get(); }
    RowDelegate* Delegate() const { return m_delegate; }

    /// Whether a file of this name may be listed: an MP3, a source of the encoder (WAV, FLAC,
    /// AIFF, Ogg) or a CUE sheet, by its extension in any case.
    static bool AcceptsName(const QString& path);

Q_SIGNALS:
    /// A double click on a row, or -1 on empty space.
    void ItemDoubleClicked(int row);
    /// Enter or Return: the current row when selected, else the last selected row.
    void ItemActivated(int row);
    /// The Delete key: the owner removes the selected rows.
    void DeleteRequested();
    /// The local files and folders of a drop that may be listed (AcceptsName, or a folder).
    void FilesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Extent { Only, Extend, Toggle, Keep };

    void Measure();
    void UpdateOutline();
    void PlaceScrollBar();
    void SyncHeader();
    /// Makes row current and changes the selection as extent says; Only and Toggle move the anchor.
    void MoveTo(int row, Extent extent);
    int LastSelectedRow() const;
    /// Asks for the context menu at the current row, as the Menu key and Shift+F10 do.
    void RequestMenuAtCurrentRow();
    /// The current row across the viewport; empty without a current row.
    QRect CurrentRowRect() const;

    std::unique_ptr<SkinVerticalScrollBar> m_scrollBar;
    SkinHeaderView* m_header;     // child widget
    RowDelegate* m_delegate;  // child object
    RowStateEvents* m_rowStates;  // child object
    BitmapRegion m_skin;
    const BitmapRegion* m_background = nullptr;  // not owned
    int m_rowHeight = 12;
    int m_anchor = -1;
    bool m_keepAnchor = false;  // while the selection is extended from the anchor
    int m_wheelRest = 0;        // wheel steps short of a row so far
    QList<QMetaObject::Connection> m_modelConnections;
};
