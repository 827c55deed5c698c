#include "coregui/DateBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The format's sections in order: 'y', 'M' or 'd'.
QList<QChar> FormatSections(const QString& format)
{
    QList<QChar> out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if ((c == u'y' || c == u'M' || c == u'd') && (i == 0 || format[i - 1] != c))
            out << c;
    }
    return out;
}

int Width(QChar section) { return section == u'y' ? 4 : 2; }

// The groups of digits of a text typed whole, one a section from the first; false when the text
// cannot begin a date in this format. `complete`: the year is whole and no group is empty.
bool Groups(const QString& text, const QList<QChar>& sections, bool complete, QStringList& groups)
{
    static const QRegularExpression separator(QStringLiteral("[/\\-. ]"));
    QString t = text.trimmed();
    // "2024/" left at its separator is the year alone.
    if (complete && !t.isEmpty() && separator.match(t.right(1)).hasMatch())
        t.chop(1);
    if (t.isEmpty())
        return !complete;
    groups.clear();
    if (t.contains(separator)) {
        groups = t.split(separator);
    } else {
        qsizetype at = 0;
        for (QChar s : sections) {
            if (at >= t.size())
                break;
            groups << t.mid(at, Width(s));
            at += Width(s);
        }
        if (at < t.size())
            return false;
    }
    if (groups.size() > sections.size())
        return false;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        const QChar s = sections[i];
        if (g.size() > Width(s) || !std::all_of(g.begin(), g.end(), [](QChar c) { return c.isDigit(); }))
            return false;
        if (g.isEmpty() ? (complete || i + 1 < groups.size()) : (complete && s == u'y' && g.size() != 4))
            return false;
        const int v = g.toInt();
        if (s != u'y' && !g.isEmpty() && (v > (s == u'M' ? 12 : 31) || (g.size() == 2 && v == 0)))
            return false;
    }
    return true;
}

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    lineEdit()->installEventFilter(this);
}

std::optional<QDate> DateBox::dateFromTypedText(const QString& text) const
{
    const QList<QChar> sections = FormatSections(displayFormat());
    QStringList groups;
    if (!Groups(text, sections, true, groups) || groups.isEmpty())
        return std::nullopt;
    const QDate now = date();
    int y = now.year(), m = now.month(), d = now.day();
    bool dayGiven = false;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const int v = groups[i].toInt();
        if (sections[i] == u'y')
            y = v;
        else if (sections[i] == u'M')
            m = v;
        else {
            d = v;
            dayGiven = true;
        }
    }
    // A day kept from the box never runs past the month typed; a day typed past it is no date.
    if (!dayGiven)
        d = std::min(d, QDate(y, m, 1).daysInMonth());
    const QDate out(y, m, d);
    if (!out.isValid() || out < minimumDate() || out > maximumDate())
        return std::nullopt;
    return out;
}

bool DateBox::wholeTextSelected() const
{
    const QLineEdit* edit = lineEdit();
    return !edit->text().isEmpty() && edit->selectedText() == edit->text();
}

void DateBox::showTyped(const QString& text)
{
    // What is typed is shown as typed: the box's own validator would read it section by section.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(text);
}

void DateBox::takeTyped(bool keep)
{
    if (!typingWhole_)
        return;
    typingWhole_ = false;
    const std::optional<QDate> typed = keep ? dateFromTypedText(typed_) : std::nullopt;
    typed_.clear();
    // The box's own text back before its validator, which would mend the typed one into a date.
    showTyped(textFromDateTime(dateTime()));
    lineEdit()->setValidator(validator_);
    if (typed)
        setDate(*typed);
    // The last section current, the cursor at its end: Tab then leaves the box.
    setCurrentSectionIndex(sectionCount() - 1);
    lineEdit()->setCursorPosition(int(lineEdit()->text().size()));
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool plain = !isReadOnly() && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool dateKey = plain && text.size() == 1 && (text[0].isDigit() || QStringLiteral("/-. ").contains(text[0]));
    if (!isReadOnly() && event->matches(QKeySequence::Paste) && (typingWhole_ || wholeTextSelected())) {
        // A date pasted over the whole box, in any of the ways it may be written.
        if (const std::optional<QDate> pasted = dateFromTypedText(QGuiApplication::clipboard()->text())) {
            takeTyped(false);
            setDate(*pasted);
            lineEdit()->selectAll();
            event->accept();
            return;
        }
    }
    if (dateKey && (typingWhole_ || wholeTextSelected())) {
        if (!typingWhole_) {
            typingWhole_ = true;
            validator_ = lineEdit()->validator();
            lineEdit()->setValidator(nullptr);
        }
        QStringList groups;
        if (Groups(typed_ + text, FormatSections(displayFormat()), false, groups)) {
            typed_ += text;
            showTyped(typed_);
        }
        event->accept();
        return;
    }
    if (typingWhole_ && plain && event->key() == Qt::Key_Backspace) {
        typed_.chop(1);
        showTyped(typed_);
        event->accept();
        return;
    }
    if (typingWhole_ && event->key() == Qt::Key_Escape) {
        takeTyped(false);
        lineEdit()->selectAll();
        event->accept();
        return;
    }
    takeTyped(true);
    QDateEdit::keyPressEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    takeTyped(true);
    QDateEdit::focusOutEvent(event);
}

bool DateBox::focusNextPrevChild(bool next)
{
    takeTyped(true);
    return QDateEdit::focusNextPrevChild(next);
}

bool DateBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        // A click ends a date typed whole, before it places the cursor.
        if (event->type() == QEvent::MouseButtonPress)
            takeTyped(true);
        // The press has placed the cursor, so the current section is the one clicked.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            setSelectedSection(currentSection());
    }
    return QDateEdit::eventFilter(watched, event);
}
