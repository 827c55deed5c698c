/*
 * Turns rank thresholds into bar widths and back, and saves the edited result. RankBarEditor works
 * only on integer twip widths: Load fills them from a table, Press, Move and Release change them,
 * and Store rounds them back into a table. SaveRankSettings then takes such a table, and
 * UpDateRankData writes it to the database before the settings and the in-memory table change.
 * ReadRankItem reads the same columns back one item at a time.
 */
#include "evaluation/RankSettings.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
const QString kAppTitle = QStringLiteral("ロダミナ");
const QString kApp = QStringLiteral("Vantelo");
const QString kLogin = QStringLiteral("Login");
}

double RankBar::Top(int item, bool withStopRow)
{
    const double shift = withStopRow ? StopRowShift : 0.0;
    if (item <= 7)
        return 720 + 480 * item;
    if (item == 8)
        return 4620 + shift;
    return 720 + 480 * 7 + shift;   // item 9: below item 7
}

int BandWidthForThreshold(float threshold)
{
    // Single-precision difference as the stored value gives it: 0.79 shows 1008.
    const float part = 1.0f - threshold;
    // Rounding matters here: for 0.79 the product lies just under 1008, and cutting off the
    // fraction would give 1007.
    return ToLong(static_cast<double>(part) * RankBar::Width);
}

// One hundredth is 48 twips, so nearby widths share a threshold: 1020 gives 0.7875, stored as
// 0.79, and loading that again shows 1008.
float ThresholdForBandWidth(int width)
{
    return static_cast<float>(RoundTo(1.0 - static_cast<double>(width) / RankBar::Width, 2));
}

void RankBarEditor::Load(const RankThresholdTable& table, int lastItem)
{
    // The clamp keeps every later index inside width_, because Press and Store take their limits
    // from lastItem_.
    lastItem_ = std::clamp(lastItem, 0, kRankItemCount - 1);
    width_.fill(0);
    for (int i = 0; i <= lastItem_; ++i) {
        for (int k = 0; k < 4; ++k)
            width_[4 * i + k] = BandWidthForThreshold(table.Threshold(i, k));
    }
    dragging_ = false;
    dragIndex_ = -1;
}

// An index outside the loaded items ends a running drag instead of starting one. With lastItem_ 8
// the valid indexes are 0 to 35.
void RankBarEditor::Press(int index)
{
    if (index < 0 || index >= 4 * (lastItem_ + 1)) {
        Release();
        return;
    }
    dragIndex_ = index;
    dragging_ = true;
}

void RankBarEditor::Move(int index, int x)
{
    if (!dragging_ || index != dragIndex_)
        return;
    const int left = MarkerLeft(index);
    // MarkerLeft has taken off the half marker that is added back here, so the width changes by
    // exactly x. From width 1008 with x 100, left is 3198, centre 3388 and the new width 1108. The
    // tests below hold the result within 0 to 4800.
    const int centre = left + x + RankBar::MarkerHalf;
    if (centre < RankBar::Left)
        width_[index] = 0;
    else if (centre > RankBar::Left + RankBar::Width)
        width_[index] = RankBar::Width;
    else
        width_[index] = left + x + RankBar::MarkerHalf - RankBar::Left;
    // Must follow the clamping, since the neighbours are set to the final width of the moved band.
    keepOrder(index);
}

void RankBarEditor::Release()
{
    dragging_ = false;
    dragIndex_ = -1;
}

// One pass is enough because each other band is compared with the moved one alone. With widths
// 480, 960, 1440, 2400 and B dragged to 700, A drops to 700 while Ex and C stay. Load and
// SetBandWidth do not call this, so the order is enforced only on a move.
void RankBarEditor::keepOrder(int index)
{
    // A better grade's band is never wider than a worse one's: the moved band pushes the others.
    const int item = index / 4;
    const int k = index % 4;
    const int w = width_[index];
    for (int j = 0; j < 4; ++j) {
        int& other = width_[4 * item + j];
        if (j < k && other > w)
            other = w;
        else if (j > k && other < w)
            other = w;
    }
}

// Items above lastItem_ keep what the table already holds, so pass a table that is filled for
// them.
void RankBarEditor::Store(RankThresholdTable& table) const
{
    for (int i = 0; i <= lastItem_; ++i) {
        for (int k = 0; k < 4; ++k)
            table.Threshold(i, k) = ThresholdForBandWidth(width_[4 * i + k]);
    }
}

ShareBoxCheck CheckShareBox(const QString& text, qint32* value)
{
    const QString t = TrimNull(text);
    bool ok = false;
    const qint32 v = ToLong(Val(t), &ok);
    // Written before any test, so the caller gets the number even when the text is not accepted.
    if (value)
        *value = v;
    if (!ok)
        return ShareBoxCheck::Reverted;
    // Tested ahead of IsNumericText, so any text whose value comes out as 0 is ZeroRefused,
    // whether or not it counts as numeric.
    if (v == 0)
        return ShareBoxCheck::ZeroRefused;
    if (IsNumericText(t) && v >= 0 && v <= 99)
        return ShareBoxCheck::Accepted;
    return ShareBoxCheck::Reverted;
}

bool UpDateRankData(DbConnection& db, const RankThresholdTable& table, bool useTemporarilyStop, QString* error)
{
    // Column order of the statement: the wave bands from 20 km/h up, then the other items.
    const int order[] = {RankWave20, RankWave40, RankWave60, RankWave80, RankWave,
                         RankAcDe,   RankSpdLo,  RankIdl,    RankTotal,  RankRevPk};
    static const char* const grades[] = {"Ex", "A", "B", "C"};
    QStringList sets;
    QVariantList params;
    for (int item : order) {
        // Leaving the item out of the statement keeps its stored columns unchanged.
        if (item == RankRevPk && !useTemporarilyStop)
            continue;
        for (int k = 0; k < 4; ++k) {
            // Each placeholder needs its parameter appended in the same step, as they are matched
            // by position. Nine items give 36 thresholds, ten give 40, and REC_Update adds the
            // last one.
            sets << RankItemColumnPrefix(item) + QLatin1String(grades[k]) + QLatin1String("Point=?");
            params << RoundTo(table.Threshold(item, k), 2);
        }
    }
    sets << QStringLiteral("REC_Update=?") << QStringLiteral("REC_DelFlag=0");
    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds, so the stored time holds whole seconds.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    params << now;
    const QString sql = QStringLiteral("UPDATE RANK SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ID=1");

    if (!db.beginTransaction()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    qint64 rows = 0;
    QString why;
    if (!db.execute(sql, params, &rows))
        why = db.lastError();
    else if (rows < 1)
        why = QStringLiteral("Rank ID=1 がありません。");
    if (why.isEmpty() && !db.commit())
        why = db.lastError();
    if (!why.isEmpty()) {
        // Reached after a failed statement, a missing row or a failed commit. The error text was
        // taken beforehand, so the rollback cannot replace it.
        db.rollback();
        if (error)
            *error = why;
        return false;
    }
    return true;
}

// On false, points is left as the caller passed it.
bool ReadRankItem(DbConnection& db, int item, RankPoints& points)
{
    const QString p = RankItemColumnPrefix(item);
    DbReader r = db.query(QStringLiteral("SELECT %1ExPoint,%1APoint,%1BPoint,%1CPoint FROM Rank WHERE ID=1").arg(p));
    if (!r.ok() || !r.next())
        return false;
    points.Ex = NzSingle(r.value(0));
    points.A = NzSingle(r.value(1));
    points.B = NzSingle(r.value(2));
    points.C = NzSingle(r.value(3));
    return true;
}

bool SaveRankSettings(DbConnection& db, const RankSettingsInput& in, RankThresholdTable& memory,
                      GlobalConfig& config, int* focusBox)
{
    // Preset so that a database failure, which belongs to no box, reports -1.
    if (focusBox)
        *focusBox = -1;
    auto refuse = [&](const QString& text, int box) {
        Dialogs().message(DialogIcon::None, kAppTitle, text);
        if (focusBox)
            *focusBox = box;
        return false;
    };
    qint32 a = 0, b = 0, d = 0;
    // With the frames hidden the shares are neither checked nor saved, while the thresholds and
    // MonCalc still are.
    if (in.WeightingShown) {
        a = ToLong(Val(TrimNull(in.Share0)));
        b = ToLong(Val(TrimNull(in.Share1)));
        d = ToLong(Val(TrimNull(in.UnitDistance)));
        if (a == 0)
            return refuse(QStringLiteral("点数配分(波状指数％)は、空欄または0は設定できません。"), 0);
        if (b == 0)
            return refuse(QStringLiteral("点数配分(急加減速回数％)は、空欄または0は設定できません。"), 1);
        // Added in 64 bits because two large 32-bit entries could overflow.
        if (static_cast<qint64>(a) + b != 100)
            return refuse(QStringLiteral("点数配分比率は、合計で100としてください。"), 0);
    }
    QString error;
    // Goes first among the writes because its failure must leave the settings, config and memory
    // as they were.
    if (!UpDateRankData(db, in.Edited, in.UseTemporarilyStop, &error)) {
        Dialogs().message(DialogIcon::None, kAppTitle,
                          QStringLiteral("UpDateRankData でエラーが発生しました\n") + error);
        return false;
    }
    if (in.WeightingShown) {
        config.TensuHaibun01 = a;
        config.TensuHaibun02 = b;
        config.TaniKyori = d;
        SaveIniSetting(kApp, kLogin, QStringLiteral("TensuHaibun01"), QString::number(a));
        SaveIniSetting(kApp, kLogin, QStringLiteral("TensuHaibun02"), QString::number(b));
        SaveIniSetting(kApp, kLogin, QStringLiteral("TaniKyori"), QString::number(d));
    }
    config.PreferenceConfig.MonCalc = in.MonCalc;
    SaveIniSetting(kApp, kLogin, QStringLiteral("MonCalc"), QLatin1String(in.MonCalc ? "True" : "False"));
    // Replaces the whole table, so Edited must also carry the items the window did not change.
    memory = in.Edited;
    Dialogs().message(DialogIcon::Information, QStringLiteral("登録完了"), QStringLiteral("セーブが終了しました。"));
    return true;
}
