/*
 * Splits packed six-digit office IDs into three two-digit level codes, fills one choice list per
 * level from the office table, and packs the three chosen codes back into a condition. LevelCode
 * does the splitting for the lists, and ApplyOrgChoice is its inverse, so both must keep the same
 * two digits per level.
 */
#include "batch/OrgLevels.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace OrgLevels {

// ID 120305 gives 12 for level 1, 3 for level 2 and 5 for level 3.
qint32 LevelCode(qint32 id, int level)
{
    switch (level) {
    case 1:
        return id / 10000;
    case 2:
        return (id / 100) % 100;
    default:
        return id % 100;
    }
}

QString AllEntryText(int level)
{
    switch (level) {
    case 1:
        return QStringLiteral("全事業部");
    case 2:
        return QStringLiteral("全営業部");
    default:
        return QStringLiteral("全グループ");
    }
}

QList<BatchListItem> FillOrgLevelCombo(DbConnection& db, int level)
{
    const QList<BatchListItem> fallback{{QStringLiteral("全所属"), 0}};
    QString sql = QStringLiteral("SELECT ID,Name FROM Belongs WHERE REC_DelFlag=0  AND ID BETWEEN 10000 AND 999999  AND ");
    switch (level) {
    case 1:
        sql += QStringLiteral("(ID % 10000) = 0 ORDER BY ID");
        break;
    case 2:
        sql += QStringLiteral("(ID % 10000) <> 0 AND (ID % 100) = 0 ORDER BY ((ID / 100) % 100), ID");
        break;
    default:
        sql += QStringLiteral("(ID % 100) <> 0 ORDER BY ID % 100, ID");
        break;
    }
    DbReader reader = db.query(sql);
    if (!reader.ok())
        return fallback;
    QList<BatchListItem> items{{AllEntryText(level), 0}};
    QSet<qint32> codes;
    while (reader.next()) {
        const qint32 id = static_cast<qint32>(std::lround(NzNumber(reader.value(0))));
        const qint32 code = LevelCode(id, level);
        if (code < 0 || code > 99)
            return fallback;
        QString part;
        if (reader.value(1).isNull()) {
            part = QString::number(id);
        } else {
            // The name is split by position: for level 2, "A-B-C" gives "B". A name with fewer
            // parts than the level leaves the part empty.
            const QStringList parts = NzText(reader.value(1)).split(QLatin1Char('-'));
            if (parts.size() >= level)
                part = parts[level - 1];
        }
        // Rows arrive ordered by code and then ID, so the lowest ID with a usable part names the
        // code. An empty part is skipped without claiming its code, which lets a later office
        // supply the name.
        if (part.isEmpty() || codes.contains(code))
            continue;
        codes.insert(code);
        items.append({part, code});
    }
    if (!reader.ok())
        return fallback;
    return items;
}

void ApplyOrgChoice(const std::array<BatchListItem, 3>& chosen, BatchCondition& condition, OrgSelection& selection)
{
    condition.BelongID = 0;
    condition.BelongName.clear();
    for (size_t i = 0; i < chosen.size(); ++i) {
        const qint32 code = std::max(0, chosen[i].Value);
        // Each step shifts the earlier codes two digits left: choices 12, 0 and 5 give 12, then
        // 1200, then 120005.
        condition.BelongID = condition.BelongID * 100 + code;
        selection.Ids[i] = code;
        selection.Names[i] = chosen[i].Text;
        if (!condition.BelongName.isEmpty())
            condition.BelongName += QLatin1Char('-');
        condition.BelongName += chosen[i].Text;
    }
}

}   // namespace OrgLevels
