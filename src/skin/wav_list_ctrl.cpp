/*
 * Holds the rows of a skinned list, with their texts, path, selection, problem and progress, and
 * paints those in view. m_top is the first row in view and VisibleRows says how many fit; a change
 * to a row's text or state repaints it if it lies in that window, while scrolling moves m_top.
 * InitSkin attaches the skin and the separate scroll bar, after which columns are added and then
 * rows, since a row needs a column. paintEvent gathers the shown rows and the colours into plain
 * structures and leaves the drawing to RenderListRows.
 */
#include "wav_list_ctrl.h"

#include "mem_dc.h"
#include "wav_header_ctrl.h"
#include "wav_list_render.h"
#include "wav_verticle_scrollbar.h"

#include <QHelpEvent>

#include <QPainter>
#include <QToolTip>

#include <algorithm>

// The colours have their home in ListLook, which the item view's delegate paints with too.
const QColor CWavListCtrl::kSelectedColour = ListLook().selected;
const QColor CWavListCtrl::kCurrentColour = ListLook().current;
const QColor CWavListCtrl::kProblemColour = ListLook().problemText;
const QColor CWavListCtrl::kPlayingColour = ListLook().playingText;

CWavListCtrl::CWavListCtrl(QWidget* parent) : QWidget(parent), m_header(new CWavHeaderCtrl(this))
{
    setFocusPolicy(Qt::ClickFocus);
    m_header->setGeometry(0, 0, width(), kHeaderHeight);
    connect(m_header, &CWavHeaderCtrl::HeaderItemChanged, this, [this](int) {
        UpdateOutline();
        update();
    });
    // VisibleRows divides by the row height, and a list can be filled before its first resize
    // event.
    Measure();
}

CWavListCtrl::~CWavListCtrl() = default;

// Counts whole rows: 100 pixels below the header with 18-pixel rows give 5, and the 10 left over
// are not counted. The result is at least 1, even for a list lower than its header.
int CWavListCtrl::VisibleRows() const
{
    // From the current height, so that a list resized before it is shown is measured too.
    return std::max((height() - kHeaderHeight) / m_rowHeight, 1);
}

void CWavListCtrl::InitSkin(bool acceptDrops, const QString& skinPath, const CBitmapRegion* background)
{
    // A child of the list's parent, because it stands beside the list and would be clipped inside
    // it.
    m_scrollBar = std::make_unique<CWavVerticleScrollbar>(parentWidget());
    m_scrollBar->SetList(this, background);
    m_scrollBar->show();
    m_header->SetBackground(background);
    m_background = background;
    m_skin.Load(skinPath);
    if (m_skin.HasBitmap())
        resize(m_skin.Box().size());
    m_columnCount = 0;
    m_top = 0;
    // resize() on a hidden widget puts off its resize event, so the outline and the bar are set
    // here as well.
    UpdateOutline();
    PlaceScrollBar();
    setAcceptDrops(acceptDrops);
}

void CWavListCtrl::UpdateOutline()
{
    m_header->setGeometry(0, 0, width(), kHeaderHeight);
    if (!m_skin.HasBitmap())
        return;
    const QRegion outline = QRegion(rect()).intersected(m_skin.Region());
    // The header lies at (0, 0) of the list, so the skin's region fits both without a shift. The
    // list's mask takes in the whole header, and the header's own mask cuts it to the skin.
    setMask(outline.united(m_header->geometry()));
    m_header->setMask(QRegion(m_header->rect()).intersected(m_skin.Region()));
}

void CWavListCtrl::PlaceScrollBar()
{
    if (!m_scrollBar)
        return;
    // The bar is no child of the list and does not follow it, so moves and resizes both have to
    // come here.
    m_scrollBar->setGeometry(ScrollBarBeside(geometry(), kHeaderHeight));
    m_scrollBar->RedrawBar();
}

void CWavListCtrl::Measure()
{
    const QFontMetrics metrics(font());
    m_rowHeight = metrics.height() + metrics.leading() + 4;
}

void CWavListCtrl::resizeEvent(QResizeEvent*)
{
    Measure();
    UpdateOutline();
    PlaceScrollBar();
}

void CWavListCtrl::moveEvent(QMoveEvent*)
{
    PlaceScrollBar();
}

bool CWavListCtrl::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int item = HitTest(help->pos());
    if (item < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QString text = ItemToolTip(item);
    QToolTip::showText(help->globalPos(), text, this);
    return true;
}

// Joins up to three parts: the path, or the first column's text where no path is set, then the
// details from the m_details callback, then the reason of a failed conversion. The callback runs
// at each request, and just for a row with a path; an empty answer adds no line.
QString CWavListCtrl::ItemToolTip(int item) const
{
    if (item < 0 || item >= GetItemCount())
        return {};
    const Item& it = m_items[size_t(item)];
    QString text = it.path.isEmpty() ? it.texts.value(0) : it.path;
    if (m_details && !it.path.isEmpty()) {
        const QString details = m_details(it.path);
        if (!details.isEmpty())
            text += QLatin1Char('\n') + details;
    }
    if (!it.problem.isEmpty())
        text += QStringLiteral("\nCould not be converted: ") + it.problem;
    return text;
}

void CWavListCtrl::SetPlayingPath(const QString& path, PlayingMark mark)
{
    if (path == m_playingPath && mark == m_playingMark)
        return;
    m_playingPath = path;
    m_playingMark = mark;
    // Rows are matched by path, so the old and the new one can be anywhere; the whole list is
    // repainted.
    update();
}

bool CWavListCtrl::IsPlaying(int item) const
{
    return item >= 0 && item < GetItemCount() && !m_playingPath.isEmpty()
           && m_items[size_t(item)].path == m_playingPath;
}

void CWavListCtrl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        Measure();
    QWidget::changeEvent(event);
}

int CWavListCtrl::InsertColumn(int column, const QString& heading, int width)
{
    if (column < 0 || column > m_columnCount || m_columnCount >= kMaxColumns)
        return -1;
    // Each row must hold m_columnCount texts, because the text accessors check the column against
    // that count and then index the row's own list.
    for (Item& it : m_items)
        it.texts.insert(column, QString());
    ++m_columnCount;
    m_header->InsertItem(column, heading, width);
    return column;
}

int CWavListCtrl::InsertItem(int item, const QString& text)
{
    if (m_columnCount == 0 || item < 0 || item > GetItemCount())
        return -1;
    Item added;
    added.texts.resize(m_columnCount);
    added.texts[0] = text;
    m_items.insert(m_items.begin() + item, std::move(added));
    if (item >= m_top && item < m_top + VisibleRows())
        update();
    if (m_scrollBar)
        m_scrollBar->RedrawBar();
    return item;
}

void CWavListCtrl::SetItemText(int item, int column, const QString& text)
{
    if (column < 0 || column >= m_columnCount || item < 0 || item >= GetItemCount())
        return;
    m_items[size_t(item)].texts[column] = text;
    if (item >= m_top && item < m_top + VisibleRows())
        update(RowRect(item - m_top));
}

bool CWavListCtrl::GetItemText(int item, int column, QString& text) const
{
    if (column < 0 || column >= m_columnCount || item < 0 || item >= GetItemCount())
        return false;
    text = m_items[size_t(item)].texts[column];
    return true;
}

QString CWavListCtrl::ItemText(int item, int column) const
{
    QString text;
    GetItemText(item, column, text);
    return text;
}

void CWavListCtrl::DeleteItem(int item)
{
    if (m_columnCount == 0 || item < 0 || item >= GetItemCount())
        return;
    m_items.erase(m_items.begin() + item);
    // Deleting the last of rows 0 to 4 moves an anchor of 4 to 3. In an emptied list it becomes
    // -1, which SetItemSelected takes as no anchor.
    if (m_anchor >= GetItemCount())
        m_anchor = GetItemCount() - 1;
    // A shown item or one above the shown window: the window moves up by one.
    if (item < m_top + VisibleRows()) {
        m_top = std::max(m_top - 1, 0);
        RefreshShownRows();
    }
    if (m_scrollBar)
        m_scrollBar->RedrawBar();
}

bool CWavListCtrl::SetItemData(int item, const QString& path)
{
    if (item < 0 || item >= GetItemCount())
        return false;
    m_items[size_t(item)].path = path;
    return true;
}

QString CWavListCtrl::GetItemData(int item) const
{
    return item >= 0 && item < GetItemCount() ? m_items[size_t(item)].path : QString();
}

// Rows without a path are passed over, so an empty path finds nothing; of equal paths the first
// wins.
int CWavListCtrl::FindItemByData(const QString& path) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (!m_items[size_t(i)].path.isEmpty() && m_items[size_t(i)].path == path)
            return i;
    return -1;
}

bool CWavListCtrl::SetItemProblem(int item, const QString& problem)
{
    if (item < 0 || item >= GetItemCount())
        return false;
    m_items[size_t(item)].problem = problem;
    InvalidateItem(item);
    return true;
}

QString CWavListCtrl::ItemProblem(int item) const
{
    return item >= 0 && item < GetItemCount() ? m_items[size_t(item)].problem : QString();
}

bool CWavListCtrl::SetItemSelected(int item, bool selected)
{
    if (item < 0 || item >= GetItemCount())
        return false;
    m_items[size_t(item)].state = selected ? kItemSelected : kItemNotSelected;
    if (m_anchor < 0 || m_anchor >= GetItemCount())
        m_anchor = item;
    InvalidateItem(item);
    return true;
}

bool CWavListCtrl::IsSelected(int item) const
{
    return item >= 0 && item < GetItemCount() && m_items[size_t(item)].state == kItemSelected;
}

int CWavListCtrl::GetLastSelected() const
{
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (m_items[size_t(i)].state == kItemSelected)
            return i;
    return -1;
}

// Walks the selection from the end: start with -1 and pass in each result until -1 comes back.
// With rows 1 and 3 selected the answers are 3, 1 and -1. As the walk goes downwards, deleting the
// row just returned does not shift those still to come.
int CWavListCtrl::GetPrevSelected(int item) const
{
    const int from = (item < 0 || item >= GetItemCount()) ? GetItemCount() - 1 : item - 1;
    for (int i = from; i >= 0; --i)
        if (m_items[size_t(i)].state == kItemSelected)
            return i;
    return -1;
}

void CWavListCtrl::SetCurrentItem(int item)
{
    // A row already showing progress keeps it. A bad index also reads as -1 here and is then
    // turned away by SetItemProgress.
    if (ItemProgress(item) < 0)
        SetItemProgress(item, 0);
}

void CWavListCtrl::ClearCurrentItem()
{
    for (int i = 0; i < GetItemCount(); ++i)
        ClearItemProgress(i);
}

int CWavListCtrl::CurrentItem() const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[size_t(i)].progress >= 0)
            return i;
    return -1;
}

void CWavListCtrl::SetItemProgress(int item, int percent)
{
    if (item < 0 || item >= GetItemCount())
        return;
    // Negative input becomes 0, so passing -1 does not take a row out of progress;
    // ClearItemProgress does that.
    percent = std::clamp(percent, 0, 100);
    if (m_items[size_t(item)].progress == percent)
        return;
    m_items[size_t(item)].progress = percent;
    InvalidateItem(item);
}

void CWavListCtrl::ClearItemProgress(int item)
{
    if (ItemProgress(item) < 0)
        return;
    m_items[size_t(item)].progress = -1;
    InvalidateItem(item);
}

int CWavListCtrl::ItemProgress(int item) const
{
    return item >= 0 && item < GetItemCount() ? m_items[size_t(item)].progress : -1;
}

bool CWavListCtrl::GetDroppedFile(int index, QString& path) const
{
    if (index < 0 || index >= m_droppedFiles.size())
        return false;
    path = m_droppedFiles[index];
    return true;
}

// Scrolling

void CWavListCtrl::RefreshShownRows()
{
    update();
}

void CWavListCtrl::ScrollDown(int rows)
{
    const int n = GetItemCount();
    if (m_top + VisibleRows() >= n)
        return;
    // With 20 rows, 5 in view and m_top = 12, scrolling by 3 gives 12 + 5 + 3 - 1 = 19, below 20,
    // so m_top becomes 15. A larger step would leave a gap at the foot, so m_top stops at 20 - 5 =
    // 15.
    if (m_top + VisibleRows() + rows - 1 < n)
        m_top += rows;
    else
        m_top = std::max(n - VisibleRows(), 0);
    RefreshShownRows();
}

void CWavListCtrl::ScrollUp(int rows)
{
    if (m_top <= 0)
        return;
    m_top = std::max(m_top - rows, 0);
    RefreshShownRows();
}

void CWavListCtrl::EnsureVisible(int item)
{
    if (item < 0 || item >= GetItemCount())
        return;
    // Scrolls the least that shows the row: item 9 with m_top = 2 and 5 in view needs 9 - 5 - 2 +
    // 1 = 3 rows, after which rows 5 to 9 are shown.
    if (item > m_top && item - m_top >= VisibleRows())
        ScrollDown(item - VisibleRows() - m_top + 1);
    else if (item < m_top)
        ScrollUp(m_top - item);
}

void CWavListCtrl::OnVScroll(int code, int position)
{
    switch (code) {
    case SB_LINEUP: ScrollUp(1); break;
    case SB_LINEDOWN: ScrollDown(1); break;
    case SB_PAGEUP: ScrollUp(VisibleRows() - 1); break;
    case SB_PAGEDOWN: ScrollDown(VisibleRows() - 1); break;
    // For the two thumb codes position is a number of rows to move by, down for this one and up
    // for the next, not a target row.
    case SB_THUMBPOSITION: ScrollDown(position); break;
    case SB_THUMBTRACK: ScrollUp(position); break;
    default: break;
    }
    if (m_scrollBar)
        m_scrollBar->RedrawBar();
}

// Selection

QRect CWavListCtrl::RowRect(int row) const
{
    return QRect(0, kHeaderHeight + row * m_rowHeight, width(), m_rowHeight);
}

void CWavListCtrl::InvalidateItem(int item)
{
    if (item >= m_top && item < m_top + VisibleRows())
        update(RowRect(item - m_top));
}

// Painting

void CWavListCtrl::paintEvent(QPaintEvent*)
{
    ListLook look;
    look.skin = m_skin.HasBitmap() ? m_skin.Region() : QRegion(rect());
    look.font = font();
    for (int c = 0; c < m_columnCount; ++c)
        look.columnWidths << m_header->ItemWidth(c);
    look.headerHeight = kHeaderHeight;
    look.rowHeight = m_rowHeight;
    look.selected = kSelectedColour;
    look.current = kCurrentColour;
    look.problemText = kProblemColour;
    look.playingText = kPlayingColour;
    std::vector<ListRowLook> rows;
    for (int item = m_top; item < std::min(m_top + VisibleRows(), GetItemCount()); ++item) {
        const Item& it = m_items[size_t(item)];
        rows.push_back({it.texts, it.state == kItemSelected, it.progress >= 0, !it.problem.isEmpty(),
                        !m_playingPath.isEmpty() && it.path == m_playingPath, it.progress, m_playingMark});
    }
    QPainter painter(this);
    // Declared after painter, so it is destroyed first and copies its image while painter is still
    // active.
    CMemDC mem(painter, rect());
    mem.Painter().drawImage(QPoint(0, 0),
                            RenderListRows(BackgroundUnder(this, parentWidget(), m_background), look, rows));
}
