#pragma once
// The three organisation levels of the offices when every office ID is a six-digit code of
// two digits per level (10000 to 999999): level 1 "事業部" (ID / 10000), level 2 "営業部"
// ((ID / 100) % 100), level 3 "グループ" (ID % 100). A level code stands for the same unit
// under every parent. An office's name joins its levels' names with "-".
#include "batch/BatchLists.h"
#include "core/BatchCondition.h"

class DbConnection;

namespace OrgLevels {

// The level's code of an office ID (level 1 to 3).
qint32 LevelCode(qint32 id, int level);
// The all-entry of the level: "全事業部", "全営業部", "全グループ".
QString AllEntryText(int level);
// The all-entry, then one entry per level code under the level's part of the name of the
// code's first office; an office without a name is listed under its ID. A read error or a
// code outside 0 to 99 leaves only "全所属" (0).
QList<BatchListItem> FillOrgLevelCombo(DbConnection& db, int level);

// The condition's office fields and the ranking's selection of the three chosen entries
// (negative values read as 0): BelongID packs the codes, BelongName joins the texts with "-".
void ApplyOrgChoice(const std::array<BatchListItem, 3>& chosen, BatchCondition& condition, OrgSelection& selection);

}   // namespace OrgLevels
