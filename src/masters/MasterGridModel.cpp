/*
 * Serves the list to a Qt view from two pieces of state, the layout's columns and the rows.
 * Setting a layout empties the rows, so the layout must be set first and the rows after it. Both
 * setters reset the whole model, and the read methods answer from the stored data without touching
 * the database.
 */
#include "masters/MasterGridModel.h"

#include <QBrush>
#include <QColor>

MasterGridModel::MasterGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void MasterGridModel::setLayout(const MasterLayout& layout)
{
    beginResetModel();
    layout_ = layout;
    // The cells of the old rows are matched to columns by position and would appear under the
    // wrong headers of a new layout.
    rows_.clear();
    endResetModel();
}

void MasterGridModel::setRows(std::vector<MasterGridRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int MasterGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int MasterGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(layout_.Columns.size());
}

QVariant MasterGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(layout_.Columns.size()))
        return {};
    const MasterGridRow& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // A row with fewer cells than the layout has columns shows blanks at its end.
        return index.column() < row.Cells.size() ? row.Cells[index.column()] : QString();
    case Qt::TextAlignmentRole:
        return int((layout_.Columns[size_t(index.column())].LeftAligned ? Qt::AlignLeft : Qt::AlignRight)
                   | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Grid row r = index + 1: odd rows white, even rows light yellow; column 0 keeps the default.
        if (index.column() == 0)
            return {};
        return QBrush(index.row() % 2 == 0 ? QColor(255, 255, 255) : QColor(255, 255, 128));
    default:
        return {};
    }
}

QVariant MasterGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(layout_.Columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return layout_.Columns[size_t(section)].Header;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}
