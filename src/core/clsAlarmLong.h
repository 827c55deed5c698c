#pragma once
// Progress channel from a long operation to the window that started it: the window listens
// to InputValue, the worker sets CurrentValue, and the window's handler runs inside that
// setting, on the GUI thread, before it returns.
#include <QObject>
#include <cstdint>

class clsAlarmLong : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint32 CurrentValue READ CurrentValue WRITE setCurrentValue NOTIFY InputValue)
public:
    explicit clsAlarmLong(QObject* parent = nullptr);
    qint32 CurrentValue() const { return value_; }
    // Stores the value and raises InputValue with it, also when it did not change. When the
    // listener fails (throws), the value goes back to 0 and the worker never sees the error.
    void setCurrentValue(qint32 value);

    // A run's stop request: the window sets it (its Cancel button stays usable during the
    // run), and the worker tests it where it reports a step and ends as after "no data".
    void RequestCancel() { cancelRequested_ = true; }
    bool CancelRequested() const { return cancelRequested_; }
    void ClearCancel() { cancelRequested_ = false; }

signals:
    void InputValue(qint32 value);

private:
    qint32 value_ = 0;
    bool cancelRequested_ = false;
};
