#pragma once
// What the two trip check-list windows share: a period of their own (a day range or a month),
// office and driver, the trip list with a check box on every row, "ＡＬＬ" and "クリア", the row
// count in the status bar, and the rule that the window is only ever hidden, so that the next
// opening shows it as it was left. The run itself is the subclass's.
#include "batch/BatchDialogFrame.h"
#include "batch/CheckList.h"

#include <QImage>
#include <array>
#include <vector>

class QDateEdit;
class QLabel;
class QTableView;

class CheckListDialog : public BatchDialogFrame {
    Q_OBJECT
    Q_PROPERTY(int SetMode READ Mode WRITE SetMode)
public:
    explicit CheckListDialog(QWidget* parent = nullptr);
    ~CheckListDialog() override;

    // The report kind; the first one set (or the first showing) loads the window, once.
    void SetMode(qint32 mode);

    void cmdReadData_Click();
    void cmdSelect_Click(int index);
    // True when a row is ticked; otherwise the "データ未選択" message and false.
    bool HasCheckedRow();

    const std::vector<BatchTripRow>& TripRows() const { return TripRows_; }
    // Shows rows read elsewhere (the screenshot program's sample list).
    void ShowTripRows(std::vector<BatchTripRow> rows);
    TripRowsModel* Model() const { return model_; }
    QTableView* List() const { return lstData; }
    QDateEdit* dtDate(int index) const { return dtDate_[static_cast<size_t>(index)]; }
    // The ID of the selected row, 0 when none.
    qint32 SelectedTripID() const;

protected:
    // Run by the subclass's constructor after setupUi.
    void BindCheckList();
    virtual QString Caption() const = 0;
    virtual QString Title() const = 0;
    virtual QString NothingCheckedText() const = 0;
    // The window's own options at loading (after the common part).
    virtual void InitReportOptions() {}
    // The period check before reading the list; the driving-report window reads any range.
    virtual bool CheckListPeriod() { return true; }
    virtual void FillQueryInput(TripQueryInput& input) const;

    void InitOwn() override;
    bool NeedsExcel() const override { return false; }   // tested in the run's own order
    bool ReadPeriod(BatchCondition&) override { return true; }
    void FillOwnFields(BatchCondition&) override {}
    AfterRun AfterRunRule() const override { return afterRun_; }
    bool KeepsWindowOnClose() const override { return true; }
    void showEvent(QShowEvent* event) override;

    // The day-range rules of the ideal-speed window: a reversed range is swapped (and shown so),
    // then it must not end in the future nor last a month. False after the message.
    bool CheckDayPeriod();
    bool DayOption() const;
    // "Excelを起動できません。" when Excel cannot be started.
    bool ExcelCheck();
    void SetStatusText(const QString& text);
    std::function<void(const QString&)> StatusSink();
    void SetAfterRun(AfterRun rule) { afterRun_ = rule; }

    std::vector<BatchTripRow> TripRows_;
    // The hidden surface the report writer draws its graphs on.
    QImage picPrintChart_;

private:
    void FormLoad();
    void EnableControls(bool enabled);
    void optDateChanged();
    void dtDate_Validate(int index);
    // Shows the rows; the trip of that ID (0: none) is selected again when the rows hold it.
    void ShowTripPage(qint32 selected);

    bool loaded_ = false;
    AfterRun afterRun_ = AfterRun::Hide;
    TripRowsModel* model_ = nullptr;
    QTableView* lstData = nullptr;
    std::array<QDateEdit*, 3> dtDate_{};
    // Shows text in a status-bar panel; an empty panel is hidden.
    void SetPanelText(QLabel* panel, const QString& text);
    QLabel* stBar_1 = nullptr;
    QLabel* stBar_2 = nullptr;
};
