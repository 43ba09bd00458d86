#include "failing_allocation.h"

#include <new>

namespace {
int countdown = 0;
}

void FailNothrowArrayAllocation(int which) {
    countdown = which;
}

// Replaces the program's nothrow array allocation for this test executable only; the memory
// still comes from the ordinary operator new[], so the ordinary delete[] matches it.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (countdown > 0 && --countdown == 0)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
