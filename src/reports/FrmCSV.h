#pragma once
// The event-button CSV window: period, drivers (or all), output folder; its two buttons write
// the clock-in/clock-out presses or all presses through mdlOutputCSVEventButton. The main
// window sets the kind through SetMode (only kind 1 is served) before showing it modally.
#include <QDate>
#include <QDialog>
#include <QList>
#include <memory>

namespace Ui {
class FrmCSV;
}
class clsAlarmLong;

class FrmCSV : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int SetMode READ mode WRITE SetMode)
public:
    explicit FrmCSV(QWidget* parent = nullptr);
    ~FrmCSV() override;

    // Stores the kind (a negative one as 0) and prepares the window for it.
    void SetMode(int kind);
    int mode() const { return mode_; }
    // The day the default period and the file names come from (tests); invalid: today.
    void setToday(const QDate& day) { today_ = day; }

    // The selected drivers' identifiers, top to bottom, "3,7" (empty when none).
    QString GetDriverList() const;

    QString OutPath;
    bool AllDriverFlag = false;
    bool AllCSVFlag = false;
    QString inList;

private:
    void InitForm();
    void FillDriverList();
    void ChkAllDriver_Click();
    void cmdFolder_Click();
    void cmdOutput_Click(int index);
    void SetProgressMax(qint32 n);
    void AddProgress(qint32 n);
    void ShowProgress(bool show);
    QDate today() const { return today_.isValid() ? today_ : QDate::currentDate(); }

    std::unique_ptr<Ui::FrmCSV> ui;
    std::unique_ptr<clsAlarmLong> fmProgMax, fmProgValue;
    int mode_ = 0;
    QDate today_;
};
