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
