#pragma once
// The trip list dialog: finds the stored trips of a week or a month, optionally for a range of
// vehicle numbers, pages and sorts them, and hands the chosen trip (or up to fifteen for a
// comparison) back to the main window. It is loaded once and then only hidden, so its rows,
// order and scroll position are there again at the next showing.
#include "coregui/WindowHooks.h"
#include "triplist/TripListQuery.h"
#include "triplist/TripListRow.h"

#include <QDate>
#include <QDialog>
#include <QPalette>
#include <memory>
#include <vector>

class DbConnection;
class QLineEdit;
class QTreeWidgetItem;

namespace Ui {
class DataOpen;
}

// What the dialog is built from; the defaults come from the program's configuration.
struct DataOpenSetup {
    TripListOptions Options = TripListOptions::FromConfig();
    DbConnection* Db = nullptr;   // nullptr: the program's connection
    bool DbRead = true;           // run the query when the dialog loads (setting DBREAD)
    QDate Today;                  // the pickers' first date; invalid: today
    static DataOpenSetup FromConfig();
};

class DataOpen : public QDialog, public ListScrollOwner {
    Q_OBJECT
public:
    explicit DataOpen(QWidget* parent = nullptr);
    DataOpen(const DataOpenSetup& setup, QWidget* parent = nullptr);
    ~DataOpen() override;

    // Read by the main window after the dialog is hidden.
    qint32 GetGeneralID();        // the chosen trip, then 0
    bool GetReCalcFlg() const;    // データ更新 ticked
    bool GetRunRept();            // closed with 日報, then False
    void GeneralID(qint32 id);    // hands each trip of a comparison back in turn

    // Wheel notches over the list (positive away from the user), three rows a notch.
    void ListScroll(int notches) override;

    // The dialog's commands.
    void cmdRenew_Click();
    void cmdExec_Click(int index);   // 0 実行, 1 日報
    void cmdMultiRead_Click();
    void cmdExit_Click();
    void cmdCSVOut_Click();
    void cmdDelete_Click();
    bool CheckVehicleRange();

    // Deletes every selected trip with all its rows in one transaction (asks first); True when
    // committed.
    bool DeleteSelectedTrips();
    // The roll-call records of one trip, inside the caller's transaction.
    bool DeleteTenko(qint32 id);

    // Called by the entry forms after a write, while the list is visible: the selected row
    // takes the new value.
    void DeliveryInstNo_Update(const QString& text);
    void HighwayDist_Update(const QString& text);
    void ConsumpFuel_Update(const QString& text);
    void AccFlow_Update(const QString& text);

    // Reads the rows for the chosen period and vehicles (does not touch the list items).
    void BuildTripList();
    // Shows the 23 rows at the scroll position: fresh (rebuilt items) or in place.
    void ShowTripPage(bool inPlace);
    void UpdateSelectionButtons();

    const TripRows& Rows() const { return rows_; }
    const TripListOptions& Options() const { return options_; }
    bool MultiReadReady() const { return multiReadReady_; }
    int SelectAnchor() const { return selectAnchor_; }

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A list shown again reads its period afresh when trips were deleted or imported since.
    void showEvent(QShowEvent* event) override;

private:
    // What changes with any trip registered or deleted, by any program: empty when unread.
    QString StoredTripsMark() const;
    void InitTripList();
    void SetupColumns();
    void OnPeriodChoice(bool month);
    TripPeriod ChosenPeriod() const;
    void OnColumnClick(int logicalIndex);
    void OnScroll();
    void ListView_ItemClick(QTreeWidgetItem* item);
    void ListView_Click();
    void OpenVehiclePicker(QLineEdit* box);
    void OpenEntryForm(const QString& formName, int idColumn);
    void OpenRepairForm();
    TripListRow* CurrentRow();
    int ItemRowIndex(const QTreeWidgetItem* item) const;
    std::vector<std::pair<int, bool>> VisibleMarks() const;
    // "全N件" (with the selected count) for rows read, also when none was found; nothing when
    // no read has listed them.
    void ShowCountStatus(int selected);
    DbConnection& Db() const;

    std::unique_ptr<Ui::DataOpen> ui;
    DataOpenSetup setup_;
    TripListOptions options_;
    TripRows rows_;
    std::vector<bool> sortMarks_;   // per column position: True sorts ascending next
    int indexColumn_ = 0;           // 0-based column of the hidden row index
    bool listReady_ = false;
    TripPeriod listedPeriod_;   // the period of the rows read last
    QString listedMark_;        // StoredTripsMark() when they were read
    bool listRead_ = false;     // the rows are those of a read that ended well (maybe none)
    qint32 selectedTripID_ = 0;
    bool runReportFlag_ = false;
    bool multiReadReady_ = false;
    int selectAnchor_ = 0;
    bool ctrlDown_ = false;
    bool shiftDown_ = false;
    QPalette boxPalette_;
};
