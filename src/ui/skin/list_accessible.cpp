#include "ui/skin/list_accessible.h"

#include "ui/skin/skin_list_view.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHash>
#include <QPointer>

namespace {

// Forwards everything to an interface Qt made, found again by its id on every call: Qt deletes
// its cells when rows go, and a stand-in then turns invalid instead of pointing at nothing.
class StandIn : public QAccessibleInterface {
public:
    explicit StandIn(QAccessible::Id original) : m_original(original) {}

    QAccessibleInterface* Original() const { return QAccessible::accessibleInterface(m_original); }
    QAccessible::Id OriginalId() const { return m_original; }

    bool isValid() const override { return Original() && Original()->isValid(); }
    QObject* object() const override { return Original() ? Original()->object() : nullptr; }
    QWindow* window() const override { return Original() ? Original()->window() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        return Original() ? Original()->relations(match)
                          : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    QAccessibleInterface* focusChild() const override
    {
        return Original() ? Original()->focusChild() : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return Original() ? Original()->childAt(x, y) : nullptr;
    }
    QAccessibleInterface* parent() const override { return Original() ? Original()->parent() : nullptr; }
    QAccessibleInterface* child(int index) const override
    {
        return Original() ? Original()->child(index) : nullptr;
    }
    int childCount() const override { return Original() ? Original()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return Original() ? Original()->indexOfChild(child) : -1;
    }
    QString text(QAccessible::Text type) const override
    {
        return Original() ? Original()->text(type) : QString();
    }
    void setText(QAccessible::Text type, const QString& text) override
    {
        if (Original())
            Original()->setText(type, text);
    }
    QRect rect() const override { return Original() ? Original()->rect() : QRect(); }
    QAccessible::Role role() const override { return Original() ? Original()->role() : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        return Original() ? Original()->state() : QAccessible::State();
    }
    QColor foregroundColor() const override { return Original() ? Original()->foregroundColor() : QColor(); }
    QColor backgroundColor() const override { return Original() ? Original()->backgroundColor() : QColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return Original() ? Original()->interface_cast(type) : nullptr;
    }

private:
    QAccessible::Id m_original;
};

// A cell claims the focus only while its list has it; Qt's own claims it whenever it is the
// current one, even with the keyboard elsewhere.
class CellStandIn : public StandIn {
public:
    CellStandIn(QAccessible::Id cell, const SkinListView* view) : StandIn(cell), m_view(view) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = StandIn::state();
        if (!m_view || !m_view->hasFocus())
            state.focused = false;
        return state;
    }

private:
    QPointer<const SkinListView> m_view;
};

// Qt's table for the view, of which it changes only who claims the focus. Qt makes that table
// only through its own factory, so the first query is let through to it (and cached as Qt caches
// it); this one then stands in front of it, and of its cells, and releases them with the view.
class SingleFocusTable : public StandIn, public QAccessibleTableInterface {
public:
    SingleFocusTable(SkinListView* view, QAccessible::Id table) : StandIn(table), m_view(view) {}
    ~SingleFocusTable() override
    {
        for (const QAccessible::Id cell : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(cell);
        QAccessible::deleteAccessibleInterface(OriginalId());
    }

    QObject* object() const override { return m_view; }
    QAccessible::State state() const override
    {
        QAccessible::State state = StandIn::state();
        // The current row's cell has the focus when the list has it; the list only leads there.
        if (state.focused && m_view && m_view->currentIndex().isValid())
            state.focused = false;
        return state;
    }
    QAccessibleInterface* focusChild() const override { return Cell(StandIn::focusChild()); }
    QAccessibleInterface* childAt(int x, int y) const override { return Cell(StandIn::childAt(x, y)); }
    QAccessibleInterface* child(int index) const override { return Cell(StandIn::child(index)); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Qt's table reads its own cells only.
        if (const auto* standIn = dynamic_cast<const CellStandIn*>(child))
            child = standIn->Original();
        return child ? StandIn::indexOfChild(child) : -1;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return Table() ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
        return StandIn::interface_cast(type);
    }

    // The table's own questions, answered by Qt's table with this one's cells.
    QAccessibleInterface* caption() const override { return Table()->caption(); }
    QAccessibleInterface* summary() const override { return Table()->summary(); }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        return Cell(Table()->cellAt(row, column));
    }
    int selectedCellCount() const override { return Table()->selectedCellCount(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells = Table()->selectedCells();
        for (QAccessibleInterface*& cell : cells)
            cell = Cell(cell);
        return cells;
    }
    QString columnDescription(int column) const override { return Table()->columnDescription(column); }
    QString rowDescription(int row) const override { return Table()->rowDescription(row); }
    int selectedColumnCount() const override { return Table()->selectedColumnCount(); }
    int selectedRowCount() const override { return Table()->selectedRowCount(); }
    int columnCount() const override { return Table()->columnCount(); }
    int rowCount() const override { return Table()->rowCount(); }
    QList<int> selectedColumns() const override { return Table()->selectedColumns(); }
    QList<int> selectedRows() const override { return Table()->selectedRows(); }
    bool isColumnSelected(int column) const override { return Table()->isColumnSelected(column); }
    bool isRowSelected(int row) const override { return Table()->isRowSelected(row); }
    bool selectRow(int row) override { return Table()->selectRow(row); }
    bool selectColumn(int column) override { return Table()->selectColumn(column); }
    bool unselectRow(int row) override { return Table()->unselectRow(row); }
    bool unselectColumn(int column) override { return Table()->unselectColumn(column); }
    void modelChange(QAccessibleTableModelChangeEvent* event) override { Table()->modelChange(event); }

private:
    QAccessibleTableInterface* Table() const { return Original() ? Original()->tableInterface() : nullptr; }

    // The stand-in for one of Qt's cells, made once; those of cells Qt has let go are dropped.
    QAccessibleInterface* Cell(QAccessibleInterface* original) const
    {
        if (!original || original->role() != QAccessible::Cell)
            return original;  // the headers claim no focus
        const QAccessible::Id id = QAccessible::uniqueId(original);
        if (const QAccessible::Id known = m_cells.value(id))
            return QAccessible::accessibleInterface(known);
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            if (!QAccessible::accessibleInterface(it.key())) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_cells.erase(it);
            } else {
                ++it;
            }
        }
        auto* standIn = new CellStandIn(id, m_view);  // owned by Qt's cache from here on
        m_cells.insert(id, QAccessible::registerAccessibleInterface(standIn));
        return standIn;
    }

    QPointer<SkinListView> m_view;
    mutable QHash<QAccessible::Id, QAccessible::Id> m_cells;  // Qt's cell → its stand-in
};

}  // namespace

QAccessibleInterface* ListAccessible(QObject* object)
{
    static bool askingQt = false;  // UI thread only
    auto* view = qobject_cast<SkinListView*>(object);
    if (!view || askingQt)
        return nullptr;
    askingQt = true;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    askingQt = false;
    return table ? new SingleFocusTable(view, QAccessible::uniqueId(table)) : nullptr;
}
