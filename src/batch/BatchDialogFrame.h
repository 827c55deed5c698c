#pragma once
// The frame shared by the batch dialogs: an office (and often a driver) choice, a period as a
// month or a day range, a progress bar with a percent label, OK and Cancel. A dialog lays out
// its own form (controls named as below), then calls InitDialog; OK fills a BatchCondition and
// hands it with the two progress channels to the dialog's worker.
//
// Controls found by name: lblTitle, pbBar, lblPercent, cmbBelong, cmbDriver, optDate_0,
// optDate_1, dtMonth, dtpDate_0, dtpDate_1, cmdPrint (or cmdExec), cmdCancel. Only lblTitle,
// the progress pair and the two buttons are required.
//
// During a run the inputs are locked but "キャンセル" stays usable: it (like Esc and the close
// box) sets the cancel request on the step channel, which the worker tests at its steps.
#include "batch/BatchProgress.h"
#include "core/BatchCondition.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class clsAlarmLong;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

class BatchDialogFrame : public QDialog {
    Q_OBJECT
public:
    enum class AfterRun { Close, StayOpen, Hide };

    explicit BatchDialogFrame(QWidget* parent = nullptr);
    ~BatchDialogFrame() override;

    // The report kind the menu passes; a negative value is kept as 0.
    void SetMode(qint32 mode) { DialogMode = mode < 0 ? 0 : mode; }
    qint32 Mode() const { return DialogMode; }

    // Today's date for the period rules; tests install a fixed day (nullptr: the system's).
    static void SetTodayFunction(std::function<QDate()> today);
    static QDate Today();

    void cmdPrint_Click();
    void cmdCancel_Click();
    bool Running() const { return running_; }
    // False after an initialisation error: only Cancel is left.
    bool InitOk() const { return initOk_; }

    clsAlarmLong* fmProgMax() const { return progMax_; }
    clsAlarmLong* fmProgValue() const { return progValue_; }
    const BatchProgress& Progress() const { return progress_; }

    void SetProgressMax(qint32 maximum);
    void AddProgress(qint32 step);
    void ShowProgress(bool visible);

protected:
    // Binds the controls, sets the caption and title, the dates (this month; today), the
    // option states and the lists. An exception from InitOwn or the lists gives the error
    // state (errorCaption as caption and title; office, month and OK disabled).
    void InitDialog(const QString& caption, const QString& title,
                    const QString& errorCaption = QStringLiteral("帳票指定エラー"));

    // The dialog's own part of the initialisation, run after the lists; may throw.
    virtual void InitOwn() {}
    // Dialogs that write workbooks first test ExcelAvailable.
    virtual bool NeedsExcel() const { return true; }
    // The dialog's checks that need no database; they show their own messages.
    virtual bool CheckBeforeRun() { return true; }
    // The period; the default reads the frame's period controls by the period rules.
    virtual bool ReadPeriod(BatchCondition& condition);
    // The dialog's own fields of the record (driver, options).
    virtual void FillOwnFields(BatchCondition& condition);
    // Settings writes and the worker call.
    virtual void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) = 0;
    virtual AfterRun AfterRunRule() const { return AfterRun::Close; }
    // The list dialogs keep their window (and its state) when the close box is used.
    virtual bool KeepsWindowOnClose() const { return false; }
    // Whether a change of office refills the driver list.
    virtual bool DriverFollowsBelong() const { return true; }

    void FillBelongCombo();
    void FillDriverCombo();
    void optDate_Click();

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLabel* lblTitle = nullptr;
    QProgressBar* pbBar = nullptr;
    QLabel* lblPercent = nullptr;
    QComboBox* cmbBelong = nullptr;
    QComboBox* cmbDriver = nullptr;
    QRadioButton* optDate_0 = nullptr;
    QRadioButton* optDate_1 = nullptr;
    QDateEdit* dtMonth = nullptr;
    QDateEdit* dtpDate_0 = nullptr;
    QDateEdit* dtpDate_1 = nullptr;
    QPushButton* cmdPrint = nullptr;   // cmdExec in the acceleration map dialog
    QPushButton* cmdCancel = nullptr;

    qint32 DialogMode = 0;
    bool EnterPressed = false;

private:
    void BindControls();
    void LockInputs(bool locked);
    bool EnterKey(QEvent* event);

    clsAlarmLong* progMax_ = nullptr;
    clsAlarmLong* progValue_ = nullptr;
    BatchProgress progress_;
    bool running_ = false;
    bool initOk_ = true;
    QList<QPointer<QWidget>> locked_;
};
