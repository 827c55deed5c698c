#pragma once
// The message log of the import windows: each entry is the time of day, a TAB and the text. An
// entry's later lines (a long warning wrapped at the log's width, or a text of several lines)
// stand under the first line's text, never where the times stand.
#include <QTime>

class QString;
class QTextEdit;

// Read-only plain text, the time's column as the tab stop and each entry indented after it.
void SetUpOpLog(QTextEdit* log);
// Appends one entry and scrolls it into view.
void AppendOpLogEntry(QTextEdit* log, const QTime& time, const QString& text);
