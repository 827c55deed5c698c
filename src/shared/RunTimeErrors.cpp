/*
 * Tests the exception's dynamic type one class at a time and returns at the first match, so types
 * not listed here end as 5.
 */
#include "shared/RunTimeErrors.h"

#include <new>

int RunTimeErrorNumber(const std::exception& e)
{
    if (auto* re = dynamic_cast<const ReaderError*>(&e)) return re->number();
    if (dynamic_cast<const std::out_of_range*>(&e)) return ReaderErr::Subscript;
    if (dynamic_cast<const std::overflow_error*>(&e)) return ReaderErr::Overflow;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return 7;   // out of memory
    return 5;                                                   // invalid procedure call
}
