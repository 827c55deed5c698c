/*
 * Limits a line edit by the encoded length of its text; the box owns the validator that
 * SetMaxBytes gives it.
 */
#include "reports/visits/Cp932ByteLimit.h"

#include "platform/Cp932.h"

#include <QLineEdit>

namespace visits {

Cp932ByteLimit::Cp932ByteLimit(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State Cp932ByteLimit::validate(QString& input, int&) const
{
    // Invalid, unlike Intermediate, makes the line edit refuse the change.
    return Cp932Length(input) <= maxBytes_ ? Acceptable : Invalid;
}

void SetMaxBytes(QLineEdit* box, int maxBytes)
{
    if (!box)
        return;
    box->setValidator(new Cp932ByteLimit(maxBytes, box));
}

} // namespace visits
