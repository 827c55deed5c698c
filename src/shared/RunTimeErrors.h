#pragma once
// Run-time errors of the computations both programs run, and the numbers they are reported
// with: the import server writes them to its log, the analysis program shows them in a box.
#include <QString>
#include <stdexcept>

// A trapped run-time error with its number; the description goes to the log line or the box.
class ReaderError : public std::runtime_error {
public:
    ReaderError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

// Error numbers, as the system has always reported them.
namespace ReaderErr {
constexpr int Overflow = 6;
constexpr int Subscript = 9;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int PastEnd = 62;
constexpr int Io = 57;
} // namespace ReaderErr

// The number of any error a computation raises: its own for a ReaderError, subscript for
// std::out_of_range, overflow for std::overflow_error, 7 for lack of memory, 5 otherwise.
int RunTimeErrorNumber(const std::exception& e);
