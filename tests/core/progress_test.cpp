/*
 * Exercises two notifiers that store a value and raise InputValue on each set, even when the value
 * is unchanged. The listener runs inside the setter, and an exception it throws stays there and
 * resets the value to 0 or empty text.
 */
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(ProgressNotifiers, EverySettingReachesTheListenerAtOnce)
{
    clsAlarmLong alarm;
    clsMsgString msg;
    EXPECT_EQ(alarm.CurrentValue(), 0);
    EXPECT_TRUE(msg.CurrentValue().isEmpty());

    QList<qint32> numbers;
    QStringList texts;
    QObject::connect(&alarm, &clsAlarmLong::InputValue, [&](qint32 v) {
        numbers << v;
        EXPECT_EQ(alarm.CurrentValue(), v);   // stored before the event is raised
    });
    QObject::connect(&msg, &clsMsgString::InputValue, [&](const QString& t) { texts << t; });

    alarm.setCurrentValue(7);
    alarm.setCurrentValue(7);   // the same value raises again
    // Setting by property name must end in the same setter; a name not declared as a property
    // would only create a dynamic one, and 9 would be absent from the list.
    alarm.setProperty("CurrentValue", QVariant(9));
    msg.setCurrentValue(QStringLiteral("通信中"));
    msg.setCurrentValue(QStringLiteral("通信中"));
    EXPECT_EQ(numbers, (QList<qint32>{7, 7, 9}));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("通信中"), QStringLiteral("通信中")}));
}

TEST(ProgressNotifiers, WithoutListenerOrWithAFailingOne)
{
    clsAlarmLong alarm;
    alarm.setCurrentValue(42);   // nobody listens: the value is simply kept
    EXPECT_EQ(alarm.CurrentValue(), 42);

    // Connected while 42 is stored, so the 0 below shows that a failing listener neither keeps the
    // new 5 nor restores the old value.
    QObject::connect(&alarm, &clsAlarmLong::InputValue, [](qint32) { throw std::runtime_error("handler"); });
    EXPECT_NO_THROW(alarm.setCurrentValue(5));
    EXPECT_EQ(alarm.CurrentValue(), 0);

    clsMsgString msg;
    QObject::connect(&msg, &clsMsgString::InputValue, [](const QString&) { throw std::runtime_error("handler"); });
    EXPECT_NO_THROW(msg.setCurrentValue(QStringLiteral("x")));
    EXPECT_TRUE(msg.CurrentValue().isEmpty());
}
