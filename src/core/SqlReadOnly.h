#pragma once
// Whether a statement lost with its connection may be sent again.
#include <QString>

// True when the statement only reads (a SELECT that writes, locks or draws no number): such a
// statement lost with its connection is run again on a new one, while a write may have been
// applied by the server before the loss and is never sent twice.
bool IsReadOnlySql(const QString& sql);
