#pragma once
// Names of the recorder's event numbers (1 to 108), toll-gate names and roll-call answer
// texts, as the summaries, event lists, map and reports show them.
#include <QString>
#include <array>
#include <cstdint>

// What the names depend on, taken from the trip the caller shows. The core cannot see the
// trip records, so the caller fills this from its header: the two drivers, the six
// option-button names and the recorder data kind (flgOrvane: 0 card, 1 card of an Orvane
// unit, 90 verification data, 100 and above GPS logger).
struct EventNameContext {
    QString Driver1Name;
    int32_t Driver2ID = 0;
    QString Driver2Name;
    std::array<QString, 6> OptionNames;
    int32_t flgOrvane = 0;
};

// The name of the event number; an empty text for numbers without one. shortForm gives the
// short names the map labels use (codes 7, 9, 13, 15, 17).
QString GetEventName(const EventNameContext& trip, int32_t code, bool shortForm);

// The Name of the first gate from index 1 whose ID matches; index 0 is a placeholder and is
// never matched. Any list of elements with ID and Name members will do.
template <class List>
QString GetTollGateName(const List& gates, int32_t id)
{
    for (qsizetype i = 1; i < qsizetype(gates.size()); ++i)
        if (gates[i].ID == id)
            return gates[i].Name;
    return QString();
}

