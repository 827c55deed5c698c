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

// Its meta-object beside it, so that a command-line tool using it links no window code.
#include "moc_clsMsgString.cpp"
