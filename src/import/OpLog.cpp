#include "import/OpLog.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

QString TimeText(const QTime& time)
{
    return time.toString(QStringLiteral("H:mm:ss"));
}

// The widest time and a gap: the text of every entry starts here.
qreal TextColumn(const QTextEdit* log)
{
    return QFontMetricsF(log->document()->defaultFont()).horizontalAdvance(QStringLiteral("00:00:00")) + 8;
}

} // namespace

void SetUpOpLog(QTextEdit* log)
{
    log->setReadOnly(true);
    log->setAcceptRichText(false);
    log->setLineWrapMode(QTextEdit::WidgetWidth);
    log->setTabStopDistance(TextColumn(log));
}

void AppendOpLogEntry(QTextEdit* log, const QTime& time, const QString& text)
{
    // A hanging indent: the first line starts at the left edge with the time, the TAB takes
    // the text to the column where its wrapped and further lines start.
    const qreal column = TextColumn(log);
    QTextBlockFormat entry;
    entry.setLeftMargin(column);
    entry.setTextIndent(-column);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    while (lines.endsWith(u'\n'))
        lines.chop(1);
    // Line breaks inside the entry keep it one block, so they keep its indent.
    lines.replace(u'\n', QChar::LineSeparator);

    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    if (log->document()->isEmpty())
        cursor.setBlockFormat(entry);
    else
        cursor.insertBlock(entry);
    cursor.insertText(TimeText(time) + u'\t' + lines, QTextCharFormat());
    log->setTextCursor(cursor);
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}
