#include "trip/DayPages.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "trip/DistanceTotal.h"
#include "trip/EventStrips.h"
#include "trip/GpsTrack.h"
#include "trip/IdealSpeed.h"
#include "trip/TripData.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

void YieldToEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Elements 0 to upper, all zero.
template <class T>
void Dimension(std::vector<T>& v, qsizetype upper)
{
    v.assign(size_t(std::max<qsizetype>(upper, 0)) + 1, T());
}

// Elements 0 to upper, element k (1 and up) the k-th whole element of a column stored in this
// machine's byte order where the column holds one, the rest zero. Each element is written once:
// copied straight from the column, not zeroed first.
template <class T>
void FillInHostOrder(std::vector<T>& v, qsizetype upper, const QByteArray& column)
{
    upper = std::max<qsizetype>(upper, 0);
    const qsizetype n = std::min<qsizetype>(column.size() / qsizetype(sizeof(T)), upper);
    v.clear();
    v.reserve(size_t(upper) + 1);
    v.push_back(T());
    const auto* first = reinterpret_cast<const T*>(column.constData());
    v.insert(v.end(), first, first + n);
    v.resize(size_t(upper) + 1);
}

// Little-endian values copied as stored, whole elements only.
template <class T>
void CopyLittleEndian(std::vector<T>& target, const QByteArray& column)
{
    const qsizetype n = std::min<qsizetype>(column.size() / qsizetype(sizeof(T)), Ubound(target));
    if (n > 0)
        qFromLittleEndian<T>(column.constData(), n, target.data() + 1);
}

const QString kPageReadTitle = QStringLiteral("運行データ読込エラー");

} // namespace

namespace {

// The arrays the load derives (strips, ideal speed, baselines, running distance), zeroed.
void DimensionDerivedArrays(const OpDataRow& row, OpDataPage& page)
{
    const qsizetype n = row.Speed.size();
    Dimension(page.IdealSpeed, n);
    for (int kind : kStripKinds)
        Dimension(*StripOf(page, kind), n);
    Dimension(page.DistanceTotal, row.Distance.size() / 2);
    Dimension(page.GBaseX, row.GSenX.size() / 2);
    Dimension(page.GBaseY, row.GSenY.size() / 2);
    Dimension(page.GBaseZ, row.GSenZ.size() / 2);
}

qsizetype TempUpper(const GeneralData& header, const QByteArray& column)
{
    const bool tempWords = header.flgOrvane == 1 || !IsOlderLayout(header);
    return tempWords ? column.size() / 2 : column.size();
}

// A stored column's array sized by its row's column and filled as the decoders fill it.
void FillBytes(std::vector<quint8>& target, const QByteArray& column)
{
    if (column.size() > 0)
        YieldToEvents();
    FillInHostOrder(target, column.size(), column);
}

template <class T>
void FillSamples(const GeneralData& header, std::vector<T>& target, qsizetype upper, const QByteArray& column,
                 bool byteMode)
{
    if (IsOlderLayout(header) || QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        Dimension(target, upper);
        if constexpr (sizeof(T) == 2)
            ConvertWordSamples(header, target, column, byteMode);
        else
            ConvertLongSamples(header, target, column);
        return;
    }
    if (upper >= 1)
        YieldToEvents();
    FillInHostOrder(target, upper, column);
}

// One page from its row: the stored columns decoded into arrays of the row's lengths, the
// derived arrays zeroed, the G baselines computed.
void FillDayPage(const GeneralData& header, const OpDataRow& row, OpDataPage& page)
{
    const bool tempByteMode = header.flgOrvane == 0 && IsOlderLayout(header);
    DimensionDerivedArrays(row, page);
    page.PageStart = QDateTime(row.RecDate.date(), row.RecStart.time());
    page.PageEnd = QDateTime(row.RecDate.date(), row.RecEnd.time());
    FillBytes(page.Speed, row.Speed);
    if (row.Holes.size() > 0 && row.Holes.size() == row.Speed.size())
        FillBytes(page.Holes, row.Holes);
    else
        page.Holes.clear();
    FillBytes(page.Revolution, row.Revolution);
    FillSamples(header, page.AccFlow, row.AccFlow.size() / 4, row.AccFlow, false);
    FillSamples(header, page.GSenX, row.GSenX.size() / 2, row.GSenX, false);
    FillSamples(header, page.GSenY, row.GSenY.size() / 2, row.GSenY, false);
    FillSamples(header, page.GSenZ, row.GSenZ.size() / 2, row.GSenZ, false);
    FillSamples(header, page.Mileage, row.Mileage.size() / 2, row.Mileage, false);
    FillSamples(header, page.Distance, row.Distance.size() / 2, row.Distance, false);
    FillSamples(header, page.Latitude, row.Latitude.size() / 4, row.Latitude, false);
    FillSamples(header, page.Longitude, row.Longitude.size() / 4, row.Longitude, false);
    FillSamples(header, page.Direction, row.Direction.size() / 2, row.Direction, false);
    FillSamples(header, page.Temp1, TempUpper(header, row.Temp1), row.Temp1, tempByteMode);
    FillSamples(header, page.Temp2, TempUpper(header, row.Temp2), row.Temp2, tempByteMode);
    FillSamples(header, page.Temp3, row.Temp3.size() / 2, row.Temp3, false);
    FillSamples(header, page.Temp4, row.Temp4.size() / 2, row.Temp4, false);
    CalcGBaseline(page.GSenX, page.GBaseX, page.Speed, 0);
    CalcGBaseline(page.GSenY, page.GBaseY, page.Speed, 1);
    CalcGBaseline(page.GSenZ, page.GBaseZ, page.Speed, 2);
}

} // namespace

void CopyByteSamples(std::vector<quint8>& target, const QByteArray& column)
{
    if (Ubound(target) < 1)
        return;
    YieldToEvents();
    const qsizetype n = std::min<qsizetype>(column.size(), Ubound(target));
    if (n > 0)
        std::memcpy(target.data() + 1, column.constData(), size_t(n));
}

void ConvertWordSamples(const GeneralData& header, std::vector<qint16>& target,
                        const QByteArray& column, bool byteMode)
{
    if (Ubound(target) < 1)
        return;
    YieldToEvents();
    if (!IsOlderLayout(header)) {
        CopyLittleEndian(target, column);
        return;
    }
    const auto* b = reinterpret_cast<const uchar*>(column.constData());
    const qsizetype len = column.size();
    const qsizetype ub = Ubound(target);
    if (byteMode) {
        for (qsizetype k = 1; k <= ub && k - 1 < len; ++k)
            target[size_t(k)] = qint16(b[k - 1]);
        return;
    }
    // Two's complement: 0x8000 is -32768 and 0xFFFF is -1, as the recorder wrote them.
    for (qsizetype k = 1; k <= ub && 2 * k - 1 < len; ++k)
        target[size_t(k)] = qFromBigEndian<qint16>(b + 2 * k - 2);
}

void ConvertLongSamples(const GeneralData& header, std::vector<qint32>& target,
                        const QByteArray& column)
{
    if (Ubound(target) < 1)
        return;
    YieldToEvents();
    if (!IsOlderLayout(header)) {
        CopyLittleEndian(target, column);
        return;
    }
    const qsizetype n = std::min<qsizetype>(column.size() / 4, Ubound(target));
    if (n > 0)
        qFromBigEndian<qint32>(column.constData(), n, target.data() + 1);
}

void DeriveMileage(const GeneralData& header, OpDataPageArray& pages)
{
    if (!(header.Distance > 0 && header.AccFlow > 0))
        return;
    const qsizetype pageCount = Ubound(pages);
    for (qsizetype p = 1; p <= pageCount; ++p)
        if (Ubound(pages[size_t(p)].Mileage) > 0)
            return;   // the recorder's own mileage stays in use

    qsizetype total = 0;
    for (qsizetype p = 1; p <= pageCount; ++p) {
        OpDataPage& page = pages[size_t(p)];
        const qsizetype fub = std::max<qsizetype>(Ubound(page.AccFlow), 0);
        total += fub;
        page.Mileage.assign(size_t(fub) + 1, 0);
    }
    if (total <= 10)
        return;

    // One pass in trip order with the last 60 samples in a ring. The distance counter wraps at
    // 16 bits; it is unwrapped across the pages so that a wrap inside a window does not turn
    // into a huge negative distance, and each sample reads it at its own index (every second,
    // or every 10 seconds where the trip stores it so).
    constexpr int kWindow = 60;
    qint64 ringFuel[kWindow] = {};
    qint64 ringDist[kWindow] = {};
    DistanceCounter counter;
    qsizetype a = 0;            // samples walked so far
    qsizetype outPage = 1;      // where the value of the window starting at sample a - 59 goes
    qsizetype outIndex = 0;
    for (qsizetype p = 1; p <= pageCount; ++p) {
        const OpDataPage& page = pages[size_t(p)];
        const qsizetype dub = Ubound(page.Distance);
        qsizetype unwrappedUpTo = 0;
        qint64 unwrapped = 0;
        auto unwrapTo = [&](qsizetype e) {
            while (unwrappedUpTo < e)
                unwrapped = counter.next(page.Distance[size_t(++unwrappedUpTo)]);
        };
        const qsizetype fub = Ubound(page.AccFlow);
        for (qsizetype t = 1; t <= fub; ++t) {
            const qsizetype e = std::min(DistanceIndexOf(header, t), dub);
            unwrapTo(e);
            ++a;
            const int slot = int(a % kWindow);
            ringFuel[slot] = page.AccFlow[size_t(t)];
            ringDist[slot] = e >= 1 ? unwrapped : 0;
            if (a < kWindow)
                continue;
            const int oldest = int((a - 59) % kWindow);
            ++outIndex;
            while (outPage <= pageCount && outIndex > Ubound(pages[size_t(outPage)].Mileage)) {
                ++outPage;
                outIndex = 1;
            }
            const double f = double(ringFuel[slot] - ringFuel[oldest]) / 1000.0;
            double m = f != 0 ? double(ringDist[slot] - ringDist[oldest]) / f : 0.0;
            if (m < 0)
                m = 0;
            pages[size_t(outPage)].Mileage[size_t(outIndex)] = ToInteger(RoundHalfEven(m));
        }
        unwrapTo(dub);   // the rest of the page's counter still moves the offset on
    }
}

bool BuildDayPages(GeneralData& header, const std::vector<OpDataRow>& rows, OpDataPageArray& pages,
                   const EventDataArray& events, quint8 mileConvert, bool tripHasEvents)
{
    pages.assign(rows.size() + 1, OpDataPage());
    for (size_t i = 0; i < rows.size(); ++i)
        FillDayPage(header, rows[i], pages[i + 1]);
    const int kind = header.flgOrvane;
    if (kind < 100)
        SetEventStateStrip(pages, events, 25, kind);
    for (int strip : {4, 19, 27, 8, 10, 12, 14, 16, 18}) {
        // Verification data carries no load information, and the import server builds it no
        // load strip: no full-load default either, so its empty distance is the import's.
        if (strip == 19 && kind == 90)
            continue;
        SetEventStateStrip(pages, events, strip, kind);
    }
    // A trip whose events change no load is taken as loaded, as the import took it when it
    // registered the empty distance; that holds when the list kept none of them either (a card
    // whose event file lost its log-on still registered its tolls and roll calls).
    if (kind < 100 && kind != 90 && Ubound(events) < 1 && tripHasEvents)
        for (size_t p = 1; p < pages.size(); ++p) {
            std::vector<quint8>& load = pages[p].LoadRateStrip;
            if (load.size() > 1)
                std::fill(load.begin() + 1, load.end(), quint8(4));
        }
    CalcIdealSpeed(header, pages, mileConvert);
    DeriveMileage(header, pages);
    CleanGpsTrack(header, pages);
    return true;
}

namespace {

// A stored column the load reads for the trip's kind, and where it goes.
struct StoredColumn {
    const char* Name;
    QByteArray OpDataRow::*Target;
    bool Required;   // a null one is refused
};

// Speed and Distance (and the position columns where the kind has them) must be present.
std::vector<StoredColumn> ColumnsRead(const GeneralData& header)
{
    const int kind = header.flgOrvane;
    std::vector<StoredColumn> columns = {{"Speed", &OpDataRow::Speed, true},
                                         {"Revolution", &OpDataRow::Revolution, false},
                                         {"Distance", &OpDataRow::Distance, true},
                                         {"AccFlow", &OpDataRow::AccFlow, false}};
    if (kind != 90)
        columns.insert(columns.end(), {{"Latitude", &OpDataRow::Latitude, true},
                                       {"Longitude", &OpDataRow::Longitude, true},
                                       {"Direction", &OpDataRow::Direction, true}});
    if (kind == 0 || kind == 1)
        columns.insert(columns.end(), {{"Temp1", &OpDataRow::Temp1, false}, {"Temp2", &OpDataRow::Temp2, false}});
    if (kind == 1) {
        columns.insert(columns.end(), {{"Temp3", &OpDataRow::Temp3, false}, {"Temp4", &OpDataRow::Temp4, false},
                                       {"GSenX", &OpDataRow::GSenX, false}, {"GSenY", &OpDataRow::GSenY, false},
                                       {"GSenZ", &OpDataRow::GSenZ, false}});
        if (header.MileageFlg == 1)
            columns.push_back({"Mileage", &OpDataRow::Mileage, false});
    }
    // Absent from a database made before it, which reads as no hole.
    if (kind == 0 || kind == 1)
        columns.push_back({"Holes", &OpDataRow::Holes, false});
    return columns;
}

} // namespace

bool ReadTripPages(DbConnection& db, GeneralData& header, OpDataPageArray& pages,
                   const EventDataArray& events, bool tripHasEvents, quint8 mileConvert, QString* error)
{
    auto fail = [&](const QString& number, const QString& description) {
        const QString text = QStringLiteral("[OpData]データ読込エラー：") + number + QLatin1Char('\n') + description;
        Dialogs().message(DialogIcon::Critical, kPageReadTitle, text);
        if (error)
            *error = text;
        pages = EmptyArray<OpDataPage>();
        return false;
    };

    pages = EmptyArray<OpDataPage>();
    const std::vector<StoredColumn> columns = ColumnsRead(header);
    const QString sql = QStringLiteral("SELECT * FROM OpData") + QStringLiteral(" WITH (READPAST)")
        + QStringLiteral(" WHERE GeneralID=") + QString::number(header.ID) + QStringLiteral(" ORDER BY Page");
    DbReader r = db.query(sql);
    if (!r.ok())
        return fail(QStringLiteral("0"), r.error());

    std::vector<OpDataRow> rows;
    QString nullColumn;
    while (r.next()) {
        OpDataRow row;
        row.Page = ToLong(NzNumber(r.value(QStringLiteral("Page"))));
        row.RecDate = QDateTime(NzDate(r.value(QStringLiteral("RecDate"))).date(), QTime(0, 0));
        row.RecStart = QDateTime(DayZero().date(), NzDate(r.value(QStringLiteral("RecStart"))).time());
        row.RecEnd = QDateTime(DayZero().date(), NzDate(r.value(QStringLiteral("RecEnd"))).time());
        for (const StoredColumn& c : columns) {
            const QVariant v = r.value(QLatin1String(c.Name));
            if (!v.isNull())
                row.*c.Target = v.toByteArray();
            else if (c.Required && nullColumn.isEmpty())
                nullColumn = QLatin1String(c.Name);
        }
        if (!nullColumn.isEmpty())
            return fail(QStringLiteral("94"),
                        QStringLiteral("Null の使い方が不正です。(%1 ページ %2)").arg(nullColumn).arg(row.Page));
        rows.push_back(std::move(row));
    }
    r.close();
    if (rows.empty())
        rows.emplace_back();
    if (!BuildDayPages(header, rows, pages, events, mileConvert, tripHasEvents))
        return fail(QStringLiteral("0"), QString());
    header.CurrentPage = 1;
    return true;
}
