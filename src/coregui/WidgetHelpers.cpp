/*
 * Prepares edit boxes and the data source combo, each function working on its own and returning
 * without effect when its widget is null.
 */
#include "coregui/WidgetHelpers.h"

#include "core/FileHelpers.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

void SetMaxLength(QLineEdit* box, int n)
{
    // Zero or less lifts the limit: 32767 is the maximum length a QLineEdit has by default.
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
