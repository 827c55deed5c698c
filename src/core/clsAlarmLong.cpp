#include "core/clsAlarmLong.h"

clsAlarmLong::clsAlarmLong(QObject* parent) : QObject(parent) {}

void clsAlarmLong::setCurrentValue(qint32 value)
{
    value_ = value;
    try {
        emit InputValue(value);
    } catch (...) {
        value_ = 0;
    }
}
