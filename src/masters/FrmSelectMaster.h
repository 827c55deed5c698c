#pragma once
// The modal master picker: one master (vehicle classes, offices, vehicles with trips in a
// period, drivers or places) in a two-column grid. The caller sets the properties, calls
// LoadForm, places the window, shows it modally and reads Value and StrValue.
#include "masters/MasterPickerQuery.h"

#include <QDate>
#include <QDialog>
#include <memory>
#include <vector>

class DbConnection;

namespace Ui {
class FrmSelectMaster;
}

class FrmSelectMaster : public QDialog {
    Q_OBJECT
public:
    explicit FrmSelectMaster(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmSelectMaster() override;

    // Set before LoadForm.
    int MasterType = 0;
    int MasterSelectType = 0;
    QDate SelectDate;
    qint32 ID = 0;
    // Defaults from the configuration; tests set them.
    int BBMode = 0;
    bool HighwayDistanceMode = false;

    // Builds the captions, widths and the list from the properties.
    void LoadForm();

    qint32 Value() const { return value_; }
    QString StrValue() const { return strValue_; }

    // OK, a double-click or Enter: takes the current row (nothing on an empty list).
    void ChooseCurrentRow();
    void Cancel();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::FrmSelectMaster> ui;
    DbConnection* db_;
    std::vector<MasterPickerRow> rows_;
    qint32 value_ = 0;
    QString strValue_;
};
