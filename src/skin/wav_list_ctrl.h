#pragma once

#include "bitmap_region.h"
#include "wav_list_render.h"

#include <QEvent>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CWavHeaderCtrl;
class CWavVerticleScrollbar;

/// Sent to the list's parent after a drop: the number of accepted files.
constexpr int WM_FILESDROPPED = 1125;
class FilesDroppedEvent : public QEvent {
public:
    FilesDroppedEvent(QWidget* list, int count)
        : QEvent(QEvent::Type(WM_FILESDROPPED)), m_list(list), m_count(count)
    {
    }
    QWidget* List() const { return m_list; }
    int Count() const { return m_count; }

private:
    QWidget* m_list;
    int m_count;
};

/// The skinned file list. It keeps its items itself (texts per column, selection state, a path
/// per item) and paints only the rows that fit: row r shows item Top() + r. Owned and used by
/// the UI thread only.
class CWavListCtrl : public QWidget {
    Q_OBJECT
public:
    enum ScrollCode {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5
    };
    /// An item's selection state.
    enum ItemState : int { kItemNotSelected = 0, kItemSelected = 2 };
    static constexpr int kMaxColumns = 10;
    static constexpr int kHeaderHeight = 20;
    static const QColor kSelectedColour;
    static const QColor kCurrentColour;
    static const QColor kProblemColour;  // the text of an item that could not be converted
    static const QColor kPlayingColour;  // the text of the item the player has
    /// More lines for an item's tooltip, from its path (size, playing time, format).
    using DetailsProvider = std::function<QString(const QString& path)>;

    explicit CWavListCtrl(QWidget* parent = nullptr);
    ~CWavListCtrl() override;

    /// Creates the scroll bar beside the list, loads the list's outline and takes its size.
    void InitSkin(bool acceptDrops, const QString& skinPath, const CBitmapRegion* background);

    int InsertColumn(int column, const QString& heading, int width);
    int GetColumnCount() const { return m_columnCount; }
    int GetItemCount() const { return int(m_items.size()); }
    int InsertItem(int item, const QString& text);
    void SetItemText(int item, int column, const QString& text);
    bool GetItemText(int item, int column, QString& text) const;
    QString ItemText(int item, int column) const;
    void DeleteItem(int item);
    bool SetItemData(int item, const QString& path);
    /// The item's stored path; empty when out of range or not set.
    QString GetItemData(int item) const;
    /// The first item whose stored path equals path exactly, or -1.
    int FindItemByData(const QString& path) const;
    /// Marks an item as failed with the reason (shown in its own colour and as its tooltip);
    /// an empty text clears the mark.
    bool SetItemProblem(int item, const QString& problem);
    QString ItemProblem(int item) const;
    bool SetItemSelected(int item, bool selected);
    bool IsSelected(int item) const;
    int GetLastSelected() const;
    int GetPrevSelected(int item) const;
    /// Marks the items whose path is path as the one the player has, with the player's state;
    /// empty clears the mark.
    void SetPlayingPath(const QString& path, PlayingMark mark = PlayingMark::Playing);
    const QString& PlayingPath() const { return m_playingPath; }
    PlayingMark PlayingMarkShown() const { return m_playingMark; }
    bool IsPlaying(int item) const;
    void SelectAll();
    void SetDetailsProvider(DetailsProvider provider) { m_details = std::move(provider); }
    /// The tooltip of an item: its path, the provider's details, and why it failed if it did.
    QString ItemToolTip(int item) const;
    /// Marks an item as in work (drawn in the current-row colour); several may be at once.
    void SetCurrentItem(int item);
    /// Ends every in-work mark.
    void ClearCurrentItem();
    /// The first item in work, or -1.
    int CurrentItem() const;
    /// An in-work item's progress, shown on its row (0 to 100); marks it in work.
    void SetItemProgress(int item, int percent);
    /// Ends one item's in-work mark.
    void ClearItemProgress(int item);
    /// The item's progress, or -1 when it is not in work.
    int ItemProgress(int item) const;
    bool GetDroppedFile(int index, QString& path) const;
    int DroppedFileCount() const { return int(m_droppedFiles.size()); }

    int Top() const { return m_top; }
    int VisibleRows() const;
    int RowHeight() const { return m_rowHeight; }
    int Anchor() const { return m_anchor; }
    CWavHeaderCtrl* Header() const { return m_header; }
    CWavVerticleScrollbar* ScrollBar() const { return m_scrollBar.get(); }

    void ScrollDown(int rows);
    void ScrollUp(int rows);
    void EnsureVisible(int item);
    void OnVScroll(int code, int position);
    /// Whether a file of this name may be listed: an MP3 or a source of the encoder (WAV, FLAC,
    /// AIFF, Ogg), by its extension in any case.
    static bool AcceptsName(const QString& path);
    /// Accepts the paths of a drop that AcceptsName and tells the parent; returns the count.
    int AcceptDroppedFiles(const QStringList& paths);
    /// The item under a point of the list, or -1.
    int HitTest(const QPoint& point) const;

Q_SIGNALS:
    void ItemDoubleClicked(int item);
    /// Enter or Return on the item with the keyboard's focus (the anchor).
    void ItemActivated(int item);
    /// The Delete key: the owner removes the selected items.
    void DeleteRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Item {
        QStringList texts;  // one per column
        ItemState state = kItemNotSelected;
        QString path;
        QString problem;    // why the item could not be converted; empty when it was not tried or worked
        int progress = -1;  // 0 to 100 while the item is in work, else -1
    };

    void Measure();
    void PlaceScrollBar();
    void UpdateOutline();
    QRect RowRect(int row) const;
    void InvalidateItem(int item);
    /// Clears the selection, applies change, repaints the rows whose state changed.
    template <class Change>
    void ChangeSelection(Change change);
    void RefreshShownRows();
    void Select(int item) { m_items[size_t(item)].state = kItemSelected; }

    std::unique_ptr<CWavVerticleScrollbar> m_scrollBar;
    CWavHeaderCtrl* m_header;  // child widget
    CBitmapRegion m_skin;
    const CBitmapRegion* m_background = nullptr;  // not owned
    std::vector<Item> m_items;
    int m_anchor = -1;
    int m_columnCount = 0;
    int m_top = 0;
    int m_rowHeight = 12;
    QStringList m_droppedFiles;
    QString m_playingPath;
    PlayingMark m_playingMark = PlayingMark::Playing;
    DetailsProvider m_details;
};
