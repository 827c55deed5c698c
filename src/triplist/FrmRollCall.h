#pragma once
// One roll call of the opened trip: vehicle, time, driver, place, the questions with their
// answers and the alcohol test, the photo beside it, paging to the previous and next record.
#include "triplist/FrmImage.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class DbConnection;

namespace Ui {
class FrmRollCall;
}

class FrmRollCall : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int SetDataIndex READ DataIndex WRITE SetDataIndex)
public:
    explicit FrmRollCall(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmRollCall() override;

    int DataIndex() const { return dataIndex_; }
    // An index outside 1..n is stored as 0; once shown, the record is displayed at once.
    void SetDataIndex(int index);
    void cmdDataMove_Click(int index);   // 0 previous, 1 next
    // 0 "印刷", 1 "エクセル表示": the shown record's sheet, the window disabled meanwhile.
    void cmdPrint_Click(int index);
    // Writes the shown record to a new roll-call workbook; preview hands it to the workbook
    // presenter, otherwise it is printed at once.
    void OutPutExcel(bool preview);
    // The photo window while a record with a photo file is shown.
    FrmImage* PhotoWindow() const { return photo_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowRollCall();
    void ClearRollCall();
    bool ShowRollCallPhoto();
    int RecordCount() const;

    std::unique_ptr<Ui::FrmRollCall> ui;
    DbConnection* db_ = nullptr;
    int dataIndex_ = 0;
    bool shown_ = false;
    QPointer<FrmImage> photo_;
};
