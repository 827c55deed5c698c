/*
 * Brings two database rows into line at start-up: the motorcycle template's row in Criterion and
 * the default template named in Rank. EnsureBbTemplate does the database work in sequence,
 * counting, inserting if needed, reading the default and updating it, and one success flag decides
 * whether the next step runs. BbDefaultCriterion makes the choice of default from its arguments
 * alone, without touching the database. The insert statement is put together from a generated
 * column list and a fixed value list that must stay in step.
 */
#include "mainwindow/BbTemplate.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QStringList>

namespace {

const QString kTruckTemplate = QStringLiteral("MODEL_GPS");
const QString kBikeTemplate = QStringLiteral("MODEL_GPS_BB");

// The template's 88 columns in table order with their values. The columns are named, so that a
// table with further or reordered columns still gets the values where they belong.
QString InsertBbTemplateSql()
{
    // Values are matched to columns by position, so a column added, removed or moved here needs
    // the same change in the value list. The count is 6 + 10 + 7 + 11 + 15 + 36 + 3 = 88.
    QStringList columns{QStringLiteral("CriterionID"), QStringLiteral("Mil0"), QStringLiteral("Mil100"),
                        QStringLiteral("Revex0"), QStringLiteral("Revex100"), QStringLiteral("AveMileage")};
    for (const char* band : {"Wave20", "Wave40", "Wave60", "Wave80", "Wave"})
        columns << QLatin1String(band) + QStringLiteral("Value0") << QLatin1String(band) + QStringLiteral("Value100");
    columns << QStringLiteral("AcDeValue0") << QStringLiteral("AcDeValue100") << QStringLiteral("AcDeDistValue0")
            << QStringLiteral("AcDeDistValue100") << QStringLiteral("IdlValue0") << QStringLiteral("IdlValue100")
            << QStringLiteral("IdlCut");
    for (int k = 0; k <= 100; k += 10)
        columns << QStringLiteral("SpdLo%1").arg(k);
    for (int k = 0; k <= 140; k += 10)
        columns << QStringLiteral("SpdHi%1").arg(k);
    // Twelve columns per prefix: 0, then 500, 700 and so on to 2500.
    for (const char* road : {"RevLo", "RevHi", "RevPk"}) {
        columns << QLatin1String(road) + QStringLiteral("0");
        for (int k = 500; k <= 2500; k += 200)
            columns << QLatin1String(road) + QString::number(k);
    }
    columns << QStringLiteral("REC_NewDate") << QStringLiteral("REC_Update") << QStringLiteral("REC_DelFlag");

    const QString values = QStringLiteral(
        "'MODEL_GPS_BB',0,0,0,0,0,25,10,25,10,25,10,25,10,25,10,10,1,100,100,40,5,1,1,1,1,"
        "0.1514286,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
        "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,GETDATE(),GETDATE(),0");
    // Splitting at commas counts the values correctly because none of them contains a comma. A
    // debug build stops here on unequal counts; a swap of two columns goes unnoticed.
    Q_ASSERT(columns.size() == values.split(QLatin1Char(',')).size());
    return QStringLiteral("INSERT INTO Criterion (") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
        values + QLatin1Char(')');
}

} // namespace

QString BbDefaultCriterion(int bbMode, const QString& current)
{
    // With mode 0, "MODEL_GPS_BB" turns into "MODEL_GPS", while another name falls through
    // unchanged. The comparison is case-sensitive, so a differently cased name counts as the
    // user's own.
    if (bbMode == 0 && (current.isEmpty() || current == kBikeTemplate))
        return kTruckTemplate;
    if (bbMode == 1 && (current.isEmpty() || current == kTruckTemplate))
        return kBikeTemplate;
    return current;
}

void EnsureBbTemplate(DbConnection& db, int bbMode)
{
    if (!db.beginTransaction())
        return;
    bool ok = false;
    const QVariant count =
        db.scalar(QStringLiteral("SELECT COUNT(*) AS Count FROM Criterion WHERE CriterionID=?"), {kBikeTemplate}, &ok);
    // From here on a failed step clears ok and the remaining steps are skipped. An existing
    // template row is left as it is, including values edited since.
    if (ok && NzNumber(count) == 0)
        ok = db.execute(InsertBbTemplateSql());
    QVariant stored;
    if (ok)
        stored = db.scalar(QStringLiteral("SELECT DefaultCriterionID FROM Rank WHERE ID=1"), {}, &ok);
    if (ok) {
        const QString current = NzText(stored);
        const QString wanted = BbDefaultCriterion(bbMode, current);
        // A default that already fits causes no write.
        if (wanted != current)
            ok = db.execute(QStringLiteral("UPDATE Rank SET DefaultCriterionID = ? WHERE ID=1"), {wanted});
    }
    // Commit is tried only when all went well; a failed commit is rolled back as well.
    if (!ok || !db.commit())
        db.rollback();
}
