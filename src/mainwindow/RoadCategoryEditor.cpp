/*
 * Gathers expressway entry and exit points one at a time and swaps them, as a whole, for the
 * trip's stored events 24 and 25. KeyH sends a point through ValidateRoadCategoryPoint, which
 * settles its event number, to AddRoadCategoryPoint, which fills in position and driver and
 * re-sorts the pending list. KeyW and KeyC both end in replaceSections, which copies the loaded
 * state, changes database and memory inside one transaction and puts the copies back when a step
 * fails. Lists are read from index 1; element 0 is a filler.
 */
#include "mainwindow/RoadCategoryEditor.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"
#include "trip/EventStrips.h"
#include "trip/RecalcOpData.h"
#include "trip/StatsWriteBack.h"

#include <exception>
#include <stdexcept>

namespace {

const QString kConfirmTitle = QStringLiteral("登録確認");
const QString kPointErrorTitle = QStringLiteral("指定ポイントエラー");
const QString kSettingTitle = QStringLiteral("道路区分設定");
const QString kSettingErrorTitle = QStringLiteral("道路区分設定エラー");
const QString kAddErrorTitle = QStringLiteral("イベント追加エラー");
const QString kUpdateErrorTitle = QStringLiteral("イベント更新エラー");
const QString kDeleteErrorTitle = QStringLiteral("イベント削除エラー");
const QString kUpdateLead = QStringLiteral("道路区分更新中：");
const QString kDeleteLead = QStringLiteral("道路区分の消去に失敗しました。：");

constexpr qint32 kEntry = 24;   // onto the expressway
constexpr qint32 kExit = 25;    // back to ordinary roads

// A failed step: the lead of its message and the description.
struct StepError {
    QString lead;
    QString title;
    QString description;
};

void showError(const StepError& e)
{
    Dialogs().message(DialogIcon::Critical, e.title, e.lead + QStringLiteral("\n\n") + e.description);
}

// Index 0 counts as missing, like an index past the end, because element 0 is a filler: a vector
// of size 7 answers for k = 1 to 6 and gives the fallback otherwise.
template <class T>
T elementOr(const std::vector<T>& v, qsizetype k, T fallback)
{
    return k >= 1 && k < qsizetype(v.size()) ? v[size_t(k)] : fallback;
}

} // namespace

// Passes the function FromConfig itself, not its result, so the settings are read anew at each
// write or delete.
RoadCategoryEditor::RoadCategoryEditor()
    : RoadCategoryEditor(TheTrip(), TheDb(), &RecalcSettings::FromConfig)
{
}

// Trip and connection are kept by reference and must outlive the editor.
RoadCategoryEditor::RoadCategoryEditor(TripRecords& trip, DbConnection& db, SettingsSource settings)
    : trip_(trip)
    , db_(db)
    , settings_(std::move(settings))
{
}

bool RoadCategoryEditor::Editable() const
{
    return trip_.General.ID > 0 && trip_.General.flgOrvane < 100;
}

void RoadCategoryEditor::ClearPendingRoadPoints()
{
    pending_ = EmptyArray<EventData>();
}

QDateTime RoadCategoryEditor::PointTime(qint32 second) const
{
    // Days are counted from the start's calendar date, whatever its time. On page 2, second 90000
    // is 86400 + 3600, which gives the date two days after the start at 01:00:00. Negative seconds
    // become midnight of the page's day.
    const qint32 s = qMax(0, second);
    const QDateTime& start = trip_.General.StartTime;
    const QDate day = start.date().addDays(trip_.General.CurrentPage - 1 + s / 86400);
    return QDateTime(day, QTime(0, 0).addSecs(s % 86400), start.timeSpec());
}

// ---- Keys -------------------------------------------------------------------------------------

void RoadCategoryEditor::KeyH(qint32 second)
{
    if (!Editable())
        return;
    // Set only when the validation returns true, so it must not be used after a refusal.
    qint32 eventNo = 0;
    if (ValidateRoadCategoryPoint(second, eventNo))
        AddRoadCategoryPoint(second, trip_.General.CurrentPage, eventNo);
}

bool RoadCategoryEditor::KeyW()
{
    if (!Editable() || Ubound(pending_) < 1)
        return false;
    // Points alternate entry, exit, entry in the order they are added, so an odd count means the
    // last section is still open. This is checked here only; WriteRoadCategories itself would
    // write an open section.
    if (Ubound(pending_) % 2 != 0) {
        Dialogs().message(DialogIcon::Critical, kSettingErrorTitle, QStringLiteral("高速道路の終点が設定されていません。"));
        return false;
    }
    if (!Dialogs().askYesNo(kSettingTitle, QStringLiteral("道路区分を書き込みます。よろしいですか？")))
        return false;
    return WriteRoadCategories();
}

bool RoadCategoryEditor::KeyC()
{
    if (!Editable())
        return false;
    if (!Dialogs().askYesNo(kSettingTitle, QStringLiteral("道路区分を全て消去します。よろしいですか？")))
        return false;
    // Passing true empties the pending list as well, but only once the stored sections are gone.
    return DeleteRoadCategories(true);
}

// ---- Points -----------------------------------------------------------------------------------

bool RoadCategoryEditor::ValidateRoadCategoryPoint(qint32 second, qint32& eventNo)
{
    try {
        const QDateTime t = PointTime(second);
        const qsizetype n = Ubound(pending_);
        // The first point of a list can only be an entry, and no position check applies to it.
        if (n < 1) {
            if (!Dialogs().askYesNo(kConfirmTitle, QStringLiteral("高速道路として登録しますか？")))
                return false;
            eventNo = kEntry;
            return true;
        }
        // The most recently added point decides what comes next, whatever the times.
        qsizetype m = 1;
        // CurrentDist numbers the points in order of entry, while the list is sorted by time.
        // Points added at 08:00, 09:00 and 06:00 stand as 3, 1, 2, so m becomes 1, the 06:00
        // point.
        for (qsizetype i = 2; i <= n; ++i)
            if (pending_[size_t(i)].CurrentDist > pending_[size_t(m)].CurrentDist)
                m = i;
        const EventData& last = pending_[size_t(m)];
        const qint32 next = last.EventNo == kExit ? kEntry : kExit;
        const QString road = next == kEntry ? QStringLiteral("高速道路") : QStringLiteral("一般道路");
        if (!Dialogs().askYesNo(kConfirmTitle, road + QStringLiteral("として登録しますか？")))
            return false;
        QString refusal;
        if (next == kEntry) {
            // An entry comes next only when the sections so far are closed, so the sorted
            // neighbours (1,2), (3,4) are whole sections. Both ends count as inside: with a
            // section from 08:00 to 09:00, a new entry at exactly 09:00 is refused.
            for (qsizetype i = 1; i + 1 <= n && refusal.isEmpty(); i += 2)
                if (t >= pending_[size_t(i)].Date && t <= pending_[size_t(i + 1)].Date)
                    refusal = QStringLiteral("高速開始位置が不正です。");
        } else if (t < last.Date) {
            refusal = QStringLiteral("高速開始より前になっています。");
        } else if (m < n && t > pending_[size_t(m + 1)].Date) {
            // The point after the open entry begins the next section in time, and the exit may not
            // pass it. With an open entry at 06:00 and a section from 08:00, an exit at 08:00 is
            // accepted and one at 08:30 refused.
            refusal = QStringLiteral("高速終了位置が不正です。");
        }
        if (!refusal.isEmpty()) {
            Dialogs().message(DialogIcon::Critical, kPointErrorTitle, refusal);
            return false;
        }
        eventNo = next;
        return true;
    } catch (const std::exception&) {
        Dialogs().message(DialogIcon::Critical, kPointErrorTitle, QStringLiteral("指定ポイントに道路区分を追加できません。"));
        return false;
    }
}

void RoadCategoryEditor::AddRoadCategoryPoint(qint32 second, qint32 page, qint32 eventNo)
{
    try {
        const GeneralData& g = trip_.General;
        // The exception ends in the catch below, so a bad page shows a message and leaves the
        // pending list unchanged.
        if (page < 1 || page > Ubound(trip_.OpDataPages))
            throw std::out_of_range("page");
        const OpDataPage& p = trip_.OpDataPages[size_t(page)];
        EventData e;
        e.Date = PointTime(second);
        e.EventNo = eventNo;
        const bool before = second < g.PageStartSecond;
        // Positions are kept one per 10 seconds; data without positions (verification data)
        // gives 0,0.
        const qsizetype k = before ? 1 : (second - g.PageStartSecond + 1) / 10 + 1;
        // A position array shorter than k gives 0 through elementOr instead of reading past its
        // end.
        e.Latitude = elementOr<qint32>(p.Latitude, k, 0);
        e.Longitude = elementOr<qint32>(p.Longitude, k, 0);
        // Per-second arrays are 1-based: on a page starting at second 28800, second 28825 is
        // sample 26. A second before the page's start borrows sample 1.
        const qsizetype sample = before ? 1 : second - g.PageStartSecond + 1;
        // A nonzero strip value selects Drivers[1]; zero or a missing sample selects Drivers[0].
        e.DriverID = g.Drivers[elementOr<quint8>(p.DriverStrip, sample, 0) != 0 ? 1 : 0].DriverID;
        // Taken before the push, so the count plus one is this point's own number. It survives the
        // sort and is how the validation finds the latest point.
        e.CurrentDist = qint32(Ubound(pending_)) + 1;
        pending_.push_back(e);
        // The validation compares neighbours and pairs, so the list must be in time order again
        // before the next point is checked.
        SortRecordsByTime(pending_, 1, qint32(Ubound(pending_)), true);
    } catch (const std::exception& ex) {
        Dialogs().message(DialogIcon::Critical, kAddErrorTitle,
                          QStringLiteral("道路区分情報追加中：\n\n") + QString::fromUtf8(ex.what()));
    }
}

void RoadCategoryEditor::RemoveRoadCategoryEvents()
{
    for (qsizetype i = 1; i <= Ubound(trip_.OpDataPages); ++i) {
        OpDataPage& p = trip_.OpDataPages[size_t(i)];
        // Gives the strip the length of Speed as well as zeros, so a strip that was missing or of
        // another length ends up matching the page's seconds.
        p.RoadStrip.assign(p.Speed.size(), 0);
    }
    EventDataArray kept;
    kept.reserve(trip_.TripEvents.size());
    // Element 0 is carried over, or created for an empty list, so the kept events still begin at
    // index 1.
    kept.push_back(trip_.TripEvents.empty() ? EventData{} : trip_.TripEvents[0]);
    for (qsizetype i = 1; i <= Ubound(trip_.TripEvents); ++i) {
        const EventData& e = trip_.TripEvents[size_t(i)];
        if (e.EventNo != kEntry && e.EventNo != kExit)
            kept.push_back(e);
    }
    trip_.TripEvents = std::move(kept);
}

// ---- Writing ----------------------------------------------------------------------------------

bool RoadCategoryEditor::WriteRoadCategories()
{
    // Without this test an empty list would delete the stored sections and put nothing in their
    // place.
    if (Ubound(pending_) < 1)
        return false;
    return replaceSections(true, false);
}

bool RoadCategoryEditor::DeleteRoadCategories(bool alsoPending)
{
    return replaceSections(false, alsoPending);
}

// The order matters: copies, column lookup and settings come first, then the transaction with
// delete, insert, strip and recalculation, and the pending list is emptied only after the commit.
// Memory is changed along the way, so each failure after the begin has to leave through fail.
bool RoadCategoryEditor::replaceSections(bool writePending, bool alsoPending)
{
    GeneralData& g = trip_.General;
    const QString failLead = writePending ? kUpdateLead : kDeleteLead;
    const QString failTitle = writePending ? kUpdateErrorTitle : kDeleteErrorTitle;

    // What a failure puts back.
    const GeneralData headerBefore = g;
    const EventDataArray eventsBefore = trip_.TripEvents;
    const EventDataArray pendingBefore = pending_;
    std::vector<std::vector<quint8>> stripsBefore;
    // Only the road strips are copied, not whole pages; position i in the copy belongs to page i,
    // the filler page included.
    for (const OpDataPage& p : trip_.OpDataPages)
        stripsBefore.push_back(p.RoadStrip);
    // g refers to trip_.General, so assigning the copy to it restores the trip's own header.
    auto restore = [&] {
        g = headerBefore;
        trip_.TripEvents = eventsBefore;
        pending_ = pendingBefore;
        for (size_t i = 0; i < stripsBefore.size() && i < trip_.OpDataPages.size(); ++i)
            trip_.OpDataPages[i].RoadStrip = stripsBefore[i];
    };

    // Asked before the transaction: a failing catalogue query would spoil it.
    const bool hasVehicleId = writePending && ExistsColumn(db_, QStringLiteral("EventLog"), QStringLiteral("VehicleID"));
    const RecalcSettings settings = settings_();

    // Nothing in memory has changed yet, so this exit needs neither rollback nor restore.
    if (!db_.beginTransaction()) {
        showError({failLead, failTitle, db_.lastError()});
        return false;
    }
    // The caller builds the StepError before this body runs, so its description is the failed
    // statement's error and not one left by the rollback. The result is false in each case, which
    // lets callers return it directly.
    auto fail = [&](const StepError& e) {
        db_.rollback();
        // What the recalculation's write-back met inside this transaction is told now.
        ShowPendingWriteBackFailure();
        restore();
        if (!e.lead.isEmpty())
            showError(e);
        return false;
    };

    // The recalculation's write-back joins this transaction and changes the rows the import
    // server shares: READ COMMITTED, as the write-back's own transaction is.
    if (!UseReadCommitted(db_))
        return fail({failLead, failTitle, db_.lastError()});
    // Runs for writing and deleting alike, which is why its failure is told with the delete texts
    // even during a write.
    if (!db_.execute(QStringLiteral("DELETE FROM EventLog WHERE GeneralID=? AND EventNo IN(24,25)"), {g.ID}))
        return fail({kDeleteLead, kDeleteErrorTitle, db_.lastError()});
    // Has to come before the pending points are appended, or it would drop the new events 24 and
    // 25 too.
    RemoveRoadCategoryEvents();

    if (writePending) {
        bool ok = false;
        // SQL gives NULL when the trip has no events left, and ok tells that apart from a failed
        // query. With 57 as the highest remaining number, the new points get 58, 59 and so on.
        const QVariant maxSeq =
            db_.scalar(QStringLiteral("SELECT MAX(SeqNo) AS MAXSEQ FROM EventLog WHERE GeneralID=?"), {g.ID}, &ok);
        if (!ok)
            return fail({kUpdateLead, kUpdateErrorTitle, db_.lastError()});
        qint32 seq = qint32(NzNumber(maxSeq)) + 1;
        // The optional VehicleID stands first in both the column list and the placeholders, so the
        // vehicle must also be the first parameter bound below.
        const QString sql = QStringLiteral("INSERT INTO EventLog (") +
            (hasVehicleId ? QStringLiteral("VehicleID,") : QString()) +
            QStringLiteral("Date,SeqNo,GeneralID,EventNo,Latitude,Longitude,DriverID,CurrentDist,REC_NewDate,"
                           "REC_UpDate,REC_DelFlag) VALUES (") +
            (hasVehicleId ? QStringLiteral("?,") : QString()) + QStringLiteral("?,?,?,?,?,?,?,0,GETDATE(),GETDATE(),0)");
        for (qsizetype i = 1; i <= Ubound(pending_); ++i) {
            // A copy, so the new SeqNo and CurrentDist stay out of the pending list.
            EventData e = pending_[size_t(i)];
            QVariantList params;
            if (hasVehicleId)
                params << g.TruckID;
            params << e.Date << seq << g.ID << e.EventNo << e.Latitude << e.Longitude << e.DriverID;
            if (!db_.execute(sql, params))
                return fail({kUpdateLead, kUpdateErrorTitle, db_.lastError()});
            // The loaded event as it is stored now.
            e.SeqNo = seq++;
            // Until here the field held the order of entry; the stored row has 0, and the loaded
            // event has to agree with it.
            e.CurrentDist = 0;
            trip_.TripEvents.push_back(e);
        }
        // The new events were appended behind the trip's last one, so time order is restored
        // before the strip is built from the list. On a plain delete the strip stays at the zeros
        // set above.
        SortRecordsByTime(trip_.TripEvents, 1, qint32(Ubound(trip_.TripEvents)), true);
        SetEventStateStrip(trip_.OpDataPages, trip_.TripEvents, 25, g.flgOrvane);
    }

    // The recalculation tells its own failure (its write-back's once this transaction is rolled
    // back); its write-back joins this transaction.
    if (!RecalcOpData(db_, settings, g, trip_.OpDataPages, trip_.TripEvents))
        return fail({failLead, failTitle, db_.lastError()});
    if (!db_.commit())
        return fail({failLead, failTitle, db_.lastError()});
    // DeleteRoadCategories(false) leaves the pending points in place.
    if (writePending || alsoPending)
        ClearPendingRoadPoints();
    return true;
}
