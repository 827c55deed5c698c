#pragma once
// Text progress channel from a worker to its window (status lines of the logger
// conversations); the same contract as clsAlarmLong, for a text.
#include <QObject>
#include <QString>

class clsMsgString : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString CurrentValue READ CurrentValue WRITE setCurrentValue NOTIFY InputValue)
public:
    explicit clsMsgString(QObject* parent = nullptr);
    QString CurrentValue() const { return value_; }
    // Stores the text and raises InputValue with it, every time. A failing listener resets
    // the text to empty and the error stops here.
    void setCurrentValue(const QString& value);

signals:
    void InputValue(const QString& value);

private:
    QString value_;
};
