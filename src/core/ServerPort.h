#pragma once
// "DBPort", the import server's TCP port, as both programs read it: a whole number from 1 to
// 65,535; anything else gives the default, so the analysis program connects where the server
// listens.
#include <QtGlobal>

inline constexpr qint64 kServerPortMin = 1;
inline constexpr qint64 kServerPortMax = 65535;
inline constexpr quint16 kDefaultServerPort = 18500;

inline bool IsServerPort(qint64 value) { return value >= kServerPortMin && value <= kServerPortMax; }
