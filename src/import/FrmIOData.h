#pragma once
// "運行データエクスポート": writes a consulting-data archive of the chosen months onto a chosen
// drive (usually a memory card) and ejects the card afterwards when asked. The archive itself
// is ConsultExport's; the window chooses, logs and blinks.
#include <QDate>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

namespace Ui {
class FrmIOData;
}

class FrmIOData : public QDialog {
    Q_OBJECT
public:
    explicit FrmIOData(QWidget* parent = nullptr);
    ~FrmIOData() override;

    void cmdExec_Click();
    void WriteOpMsg(const QString& text);
    bool Exporting() const { return exporting_; }
    // True when the drive chosen in DriveList is a removable one.
    bool IsRemovableDrive() const;

    // Tests fix the day the pickers start from.
    static void SetTodayForTests(std::function<QDate()> today);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormLoad();
    void LoadDriveList();
    void DriveList_Change();
    void chkEject_Click();
    void chkOpData_Click();
    void ReadTimer_Timer();
    void ShowMonthFrom();
    QString CurrentDrive() const;
    bool DriveReady(const QString& drive, bool removable) const;
    void EndRun();

    std::unique_ptr<Ui::FrmIOData> ui;
    QTimer readTimer_;
    bool loaded_ = false;
    bool exporting_ = false;
    bool closeRequested_ = false;
};
