#include "core/clsMsgString.h"

clsMsgString::clsMsgString(QObject* parent) : QObject(parent) {}

void clsMsgString::setCurrentValue(const QString& value)
{
    value_ = value;
    try {
        emit InputValue(value);
    } catch (...) {
        value_.clear();
    }
}
