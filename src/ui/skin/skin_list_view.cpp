#include "ui/skin/skin_list_view.h"

#include "ui/skin/focus_ring.h"
#include "ui/skin/row_state_events.h"
#include "ui/skin/skin_accessible.h"
#include "ui/skin/skin_header_view.h"
#include "ui/skin/row_delegate.h"
#include "ui/skin/skin_vertical_scrollbar.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

SkinListView::SkinListView(QWidget* parent)
    : QTableView(parent), m_header(new SkinHeaderView(this)), m_delegate(new RowDelegate(this)),
      m_rowStates(new RowStateEvents(this))
{
    InstallSkinAccessibility();
    // The headings reach assistive technology through the table's own header; this is their face.
    m_header->setAccessibleName(QStringLiteral("Column headings"));
    setItemDelegate(m_delegate);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);  // Tab goes on to the next control, as in the rest of the window
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setVerticalScrollMode(ScrollPerItem);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the skinned bar beside the list stands in
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QTableView makes its header's height the viewport's top margin (it would undo a margin of
    // ours), so its header keeps the skinned header's height and lies hidden under it.
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    viewport()->setAutoFillBackground(false);  // the skin shows under the rows
    m_header->setGeometry(0, 0, width(), kHeaderHeight);
    connect(m_header, &SkinHeaderView::HeaderItemChanged, this,
            [this](int column) { setColumnWidth(column, m_header->ItemWidth(column)); });
    Measure();
    UpdateOutline();
}

SkinListView::~SkinListView() = default;

void SkinListView::InitSkin(bool acceptDrops, const QString& skinPath, const BitmapRegion* background)
{
    m_scrollBar = std::make_unique<SkinVerticalScrollBar>(parentWidget());
    m_scrollBar->SetScrollBar(verticalScrollBar(), background);
    m_scrollBar->show();
    m_header->SetBackground(background);
    m_background = background;
    m_skin.Load(skinPath);
    if (m_skin.HasBitmap())
        resize(m_skin.Box().size());
    UpdateOutline();
    PlaceScrollBar();
    setAcceptDrops(acceptDrops);
    viewport()->setAcceptDrops(acceptDrops);
}

void SkinListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The scroll range follows new rows only at the next layout; without it the scroll would
    // stop short of a row added just now.
    executeDelayedItemsLayout();
    updateGeometries();
    QTableView::scrollTo(index, hint);
}

void SkinListView::setModel(QAbstractItemModel* model)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    QTableView::setModel(model);
    if (model) {
        const auto sync = [this] { SyncHeader(); };
        m_modelConnections << connect(model, &QAbstractItemModel::columnsInserted, this, sync)
                           << connect(model, &QAbstractItemModel::columnsRemoved, this, sync)
                           << connect(model, &QAbstractItemModel::columnsMoved, this, sync)
                           << connect(model, &QAbstractItemModel::headerDataChanged, this, sync)
                           << connect(model, &QAbstractItemModel::modelReset, this, sync);
    }
    m_rowStates->Follow();
    SyncHeader();
}

void SkinListView::SyncHeader()
{
    m_header->Clear();
    if (!model())
        return;
    for (int c = 0; c < model()->columnCount(rootIndex()); ++c)
        m_header->InsertItem(c, model()->headerData(c, Qt::Horizontal).toString(), columnWidth(c));
}

void SkinListView::SetColumnWidth(int column, int width)
{
    // The header keeps its smallest width; the view takes the header's through HeaderItemChanged.
    setColumnWidth(column, width);
    m_header->SetItemWidth(column, width);
}

int SkinListView::VisibleRows() const
{
    // From the view's own height, so that a view resized before it is shown is measured too.
    return std::max((height() - kHeaderHeight) / m_rowHeight, 1);
}

void SkinListView::Measure()
{
    const QFontMetrics metrics(font());
    m_rowHeight = metrics.height() + metrics.leading() + 4;
    // The smallest size first: the style's own could be taller than the skin's rows.
    verticalHeader()->setMinimumSectionSize(m_rowHeight);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
}

void SkinListView::UpdateOutline()
{
    m_header->setGeometry(0, 0, width(), kHeaderHeight);
    m_header->raise();
    ListLook look;
    if (m_skin.HasBitmap()) {
        const QRegion outline = QRegion(rect()).intersected(m_skin.Region());
        // The header's rounded corners stay out too: through them the view's own light frame
        // showed.
        setMask(outline);
        m_header->setMask(QRegion(m_header->rect()).intersected(m_skin.Region()));
        look.skin = outline.translated(0, -kHeaderHeight);  // the viewport starts below the header
    } else {
        look.skin = QRegion(0, 0, width(), height() - kHeaderHeight);
    }
    m_delegate->SetLook(look);
}

void SkinListView::PlaceScrollBar()
{
    if (!m_scrollBar)
        return;
    m_scrollBar->setGeometry(ScrollBarBeside(geometry(), kHeaderHeight));
    m_scrollBar->update();
}

void SkinListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);  // places the viewport first
    UpdateOutline();
    PlaceScrollBar();
}

void SkinListView::moveEvent(QMoveEvent* event)
{
    QTableView::moveEvent(event);
    PlaceScrollBar();
}

void SkinListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        Measure();
        UpdateOutline();
    }
    QTableView::changeEvent(event);
}

QRect SkinListView::CurrentRowRect() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    return {0, rowViewportPosition(current.row()), viewport()->width(), rowHeight(current.row())};
}

void SkinListView::paintEvent(QPaintEvent* event)
{
    {
        QPainter background(viewport());
        background.drawImage(QPoint(0, 0), BackgroundUnder(viewport(), parentWidget(), m_background));
    }
    QTableView::paintEvent(event);
    if (!hasFocus())
        return;
    // Keyboard users see where the list's keys act: the ring says the list has them, the
    // dotted outline which row they move from.
    QPainter painter(viewport());
    if (const QRect row = CurrentRowRect(); !row.isEmpty()) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(row.adjusted(kFocusRingWidth, 0, -kFocusRingWidth - 1, -1));
    }
    DrawFocusRing(painter, m_delegate->Look().skin.intersected(viewport()->rect()));
}

void SkinListView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void SkinListView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void SkinListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_keepAnchor && current.isValid())
        m_anchor = current.row();
    viewport()->update();  // the current row's outline spans the row
}
