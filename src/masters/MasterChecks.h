#pragma once
// The check of one edit box of the master page as it is left: an ID of a deleted row is
// refused, a reference must name a live class, office or driver, a position must be a map
// text, a bearing must lie in 0..359. The messages go through the dialog service.
#include <QString>

class DbConnection;

enum class MasterCheckFailure {
    None,
    Invalid,        // emptied silently
    DeletedId,      // "削除されたIDは入力できません。" was shown
    BearingRange,   // "進入方向は、0から359で、入力してください。" was shown
};

// True when the text of box `index` is valid for the master; `name` receives the looked-up
// name of a reference (or of the driver of an option-name ID).
bool CheckMasterInput(DbConnection& db, int configType, qint16 index, const QString& text, QString& name,
                      MasterCheckFailure* failure = nullptr);
