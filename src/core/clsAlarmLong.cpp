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

// Its meta-object beside it, so that a command-line tool using it links no window code.
#include "moc_clsAlarmLong.cpp"
