#include "coregui/DateBox.h"

#include <QLineEdit>
#include <QMouseEvent>

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    lineEdit()->installEventFilter(this);
}

bool DateBox::eventFilter(QObject* watched, QEvent* event)
{
    // The press has placed the cursor, so the current section is the one clicked.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        setSelectedSection(currentSection());
    return QDateEdit::eventFilter(watched, event);
}
