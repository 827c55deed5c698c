#pragma once
// Why the database refused a deletion, in the user's words: a refusal means something else for
// a deletion than for a registration (a foreign key refuses a registration for a missing parent,
// a deletion for rows elsewhere, an office's own table too, still pointing at what was to go).
// Other failures (a time-out, a lost connection, a lock…) read as DbFailureReasonText's.
#include "core/DbFailure.h"

QString DbDeletionFailureReasonText(const QString& sqlState, DbFailureKind kind);
