/*
 * Decides whether the text of one edit box may stand, by master and box index. Index 0 is the ID
 * box and is handled apart; the other boxes are either free text, numbers, references looked up in
 * the database, map positions or bearings. Two refusals show their own message here, and the
 * failure code tells the caller which one it was.
 */
#include "masters/MasterChecks.h"

#include "core/Coordinates.h"
#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "masters/MasterLayout.h"
#include "masters/MasterQueries.h"
#include "coregui/SettingsPage.h"

bool CheckMasterInput(DbConnection& db, int configType, qint16 index, const QString& text, QString& name,
                      MasterCheckFailure* failure)
{
    MasterCheckFailure why = MasterCheckFailure::Invalid;
    bool valid = false;
    name.clear();
    auto numeric = [&] { return IsNumericText(text); };
    // The numeric test comes first, so text that is no number never reaches the database.
    auto lookup = [&](int kind) { return numeric() && LookupMasterName(db, kind, text, name); };
    if (index == 0) {
        bool fits = false;
        const qint32 id = MasterIdNumber(text, &fits);
        // An ID that does not fit its number type stays Invalid without any query.
        if (fits) {
            // An option-name row is keyed by a driver's ID, so the ID must name a driver, whose
            // name is handed back.
            if (configType == kMasterOptionName) {
                valid = LookupMasterName(db, 7, text, name);
            } else if (ExistsMasterRow(db, configType, id, true)) {
                Dialogs().message(DialogIcon::Information, QStringLiteral("確認"),
                                  QStringLiteral("削除されたIDは入力できません。"));
                why = MasterCheckFailure::DeletedId;
            } else {
                valid = true;
            }
        }
    } else {
        switch (configType) {
        case kMasterClass:
        case kMasterBelongs:
        case kMasterOptionName:
            valid = index == 1;
            break;
        case kMasterTrucks:
            if (index == 2)
                valid = true;
            else if (index == 1 || index == 6)
                valid = numeric();
            else if (index >= 3 && index <= 5)
                valid = lookup(index == 3 ? 4 : index == 4 ? 5 : 7);
            break;
        case kMasterDrivers:
            valid = index == 1 || (index == 2 && lookup(5));
            break;
        case kMasterPlaces:
            if (index >= 1 && index <= 3) {
                valid = true;
            } else if (index == 4 || index == 5) {
                valid = ExCheckBearing(text) != 0;
            } else if (index >= 8 && index <= 11) {
                const QString t = TrimNull(text);
                const double bearing = Val(t);
                // An empty bearing is accepted; 0 passes and 360 does not.
                valid = t.isEmpty() || (IsNumericText(t) && bearing >= 0 && bearing < 360);
                if (!valid) {
                    Dialogs().message(DialogIcon::None, kProgramTitle,
                                      QStringLiteral("進入方向は、0から359で、入力してください。"));
                    why = MasterCheckFailure::BearingRange;
                }
            }
            break;
        default:
            break;
        }
    }
    if (!valid && failure)
        *failure = why;
    if (valid && failure)
        *failure = MasterCheckFailure::None;
    return valid;
}
