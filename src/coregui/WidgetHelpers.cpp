#include "coregui/WidgetHelpers.h"

#include "core/FileHelpers.h"

#include <QColor>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

namespace {

class SectionOnClick : public QObject {
public:
    explicit SectionOnClick(QDateTimeEdit* box) : QObject(box), m_box(box) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The press has placed the cursor, so the current section is the one clicked.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_box->setSelectedSection(m_box->currentSection());
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit* m_box;
};

} // namespace

void SetMaxLength(QLineEdit* box, int n)
{
    if (box)
        box->setMaxLength(n > 0 ? n : 32767);
}

void SelectAllText(QLineEdit* box, bool highlight)
{
    if (!box)
        return;
    if (highlight) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, QColor(255, 255, 128));
        box->setPalette(p);
    }
    if (!box->text().isEmpty())
        box->selectAll();
}

void FillDsnList(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItem(QStringLiteral("(なし)"), 0);
    for (const DataSourceEntry& e : ListDataSources())
        combo->addItem(e.name, e.engine);
    combo->setCurrentIndex(0);
}

void SelectSectionOnClick(QDateTimeEdit* box)
{
    if (auto* edit = box ? box->findChild<QLineEdit*>() : nullptr)
        edit->installEventFilter(new SectionOnClick(box));
}
