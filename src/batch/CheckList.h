#pragma once
// The trip check-lists of the bulk report windows: the GPS-logger trips of a period (driven,
// not entered by hand, not deleted), one row per trip and driver, newest first, each ticked
// for output when read. The rows live here; the list view only shows them, so ticks survive
// scrolling and repainting.
#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <vector>

class DbConnection;

struct BatchTripRow {
    qint32 ID = 0;
    QString RegNumber;
    QString BelongName;   // "(所属登録なし)" when the driver's office has no name
    QString DriverName;
    QDateTime StartTime;
    QDateTime EndTime;
    bool IsChecked = true;
};

// What the window's period and data-selection controls hold when "データ更新" is pressed.
struct TripQueryInput {
    bool MonthOption = true;   // optDate(1) "月単位"; false: optDate(0) "日単位"
    QDate Month;               // dtDate(2), any day of the month
    QDate DayFrom;             // dtDate(0)
    QDate DayTo;               // dtDate(1)
    qint32 BelongID = 0;       // 0: all offices
    qint32 DriverID = 0;       // 0: all drivers
    // The vehicle-type condition of the driving-report window, by BBMode (0 standard vehicles,
    // 1 business motorcycles, 2 both in use: StandardOnly chooses).
    bool VehicleTypeFilter = false;
    qint16 BBMode = 0;
    bool StandardOnly = true;
};

struct TripQuery {
    QString Sql;
    QVariantList Params;   // driver, office (when chosen), period start, period end
};

// The list statement; the period, office and driver are bound values.
TripQuery BuildTripQuery(const TripQueryInput& input);

// Replaces rows with the trips the statement finds, all ticked. False on a database error,
// which leaves rows empty (no message: the list just stays empty).
bool LoadTripRows(DbConnection& db, const TripQueryInput& input, std::vector<BatchTripRow>& rows);

// The IDs of the ticked rows in row order, joined by "," (a two-driver trip ticked twice is
// listed twice).
QString CheckedTripIdList(const std::vector<BatchTripRow>& rows);
bool AnyRowChecked(const std::vector<BatchTripRow>& rows);

// "yyyy/MM/dd～yyyy/MM/dd" of the trip's start and end.
QString TripRowPeriodText(const BatchTripRow& row);
// "[件数:N件]".
QString TripCountText(qsizetype count);

// The five columns "運行期間", "ID", "所属", "乗務員", "車両" over the rows, with a check box in
// the first column that reads and writes IsChecked.
class TripRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TripRowsModel(std::vector<BatchTripRow>* rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows were replaced: the view starts over.
    void Rebuild();
    // The rows kept their number but their fields changed (ticks set in bulk).
    void Refresh();
    // Column widths in pixels, from the list's widths in twips.
    static int ColumnWidth(int column);

private:
    std::vector<BatchTripRow>* rows_;
};
