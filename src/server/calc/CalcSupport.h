#pragma once
// Error trapping shared by the statistics steps: a step runs its body, and a run-time error is
// logged as "<step>:<number>:<description>" with the vehicle ID and turns into False.
#include "server/readers/ReaderSupport.h"

#include <QString>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace calc {

inline int errorNumber(const std::exception& e) { return RunTimeErrorNumber(e); }

template <class F>
bool trapped(int32_t truckId, const char* proc, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        ReaderLog(truckId, QString::fromLatin1(proc), errorNumber(e), QString::fromUtf8(e.what()));
        return false;
    }
}

[[noreturn, gnu::noinline, gnu::cold]] inline void throwSubscript(const char* what) {
    throw ReaderError(ReaderErr::Subscript, QStringLiteral("Subscript out of range (%1)").arg(QLatin1String(what)));
}

// Element i of a record array, or a subscript error naming the array.
template <class T>
inline const T& at(const std::vector<T>& v, long long i, const char* what) {
    if (i < 0 || static_cast<unsigned long long>(i) >= v.size()) [[unlikely]]
        throwSubscript(what);
    return v[size_t(i)];
}
template <class T>
T& at(std::vector<T>& v, long long i, const char* what) {
    return const_cast<T&>(at(static_cast<const std::vector<T>&>(v), i, what));
}

// DriverID of the Drivers slot a driver strip names; a value other than 0 or 1 is a subscript error.
template <class Drivers>
int32_t driverAt(const Drivers& drivers, int slot) {
    if (slot < 0 || size_t(slot) >= drivers.size()) [[unlikely]]
        throwSubscript("Drivers");
    return drivers[size_t(slot)].DriverID;
}

// Upper bound of a record array (its last usable index; 0 for an unallocated one).
template <class T>
int ub(const std::vector<T>& v) { return v.empty() ? -1 : int(v.size()) - 1; }

// Adds to a counter of the given width, or raises the overflow the system reports.
template <class T>
void addChecked(T& counter, long long value) {
    const long long r = static_cast<long long>(counter) + value;
    if (r > std::numeric_limits<T>::max() || r < std::numeric_limits<T>::min())
        throw ReaderError(ReaderErr::Overflow, QStringLiteral("Overflow"));
    counter = T(r);
}

}  // namespace calc
