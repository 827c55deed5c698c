#pragma once
// The roll calls of the opened trip (time, driver, place); a double-click opens one record in
// the roll-call window. Filled once, when it loads.
#include <QDialog>
#include <memory>

class DbConnection;

namespace Ui {
class FrmCallList;
}

class FrmCallList : public QDialog {
    Q_OBJECT
public:
    explicit FrmCallList(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmCallList() override;

    // Opens (or turns) the roll-call window to grid row `row` (1..).
    void OpenRecord(int row);

private:
    std::unique_ptr<Ui::FrmCallList> ui;
    DbConnection* db_ = nullptr;
};
