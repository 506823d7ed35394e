#pragma once

#include "ui/main/file_table_model.h"

#include <vector>

/// The output list's rows: the files the batches wrote, with their size and playing time.
class OutputListModel : public FileTableModel {
    Q_OBJECT
public:
    explicit OutputListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QString PathAt(int row) const override;

    /// Lists a converted file at the end; a row of the same file goes (it was written again).
    /// Returns its row.
    int Add(const QString& path);
    /// Removes the rows (in any order).
    void RemoveRows(std::vector<int> rows);

protected:
    QString CellText(int row, int column) const override;

private:
    struct Row {
        QString path;
        QString size;
        QString time;
    };
    std::vector<Row> m_rows;
};
