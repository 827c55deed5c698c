#pragma once
// The master page's list as a table model: the layout's columns, one row per master row,
// data cells right- or left-aligned by column, columns 1 to the last alternately white and
// light yellow.
#include "masters/MasterLayout.h"
#include "masters/MasterPage.h"

#include <QAbstractTableModel>
#include <vector>

class MasterGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MasterGridModel(QObject* parent = nullptr);

    void setLayout(const MasterLayout& layout);
    void setRows(std::vector<MasterGridRow> rows);
    const std::vector<MasterGridRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    MasterLayout layout_;
    std::vector<MasterGridRow> rows_;
};
