// In a file of its own, so that no caller sees operator new and operator delete side by side.
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {
int countdown = 0;
bool failed = false;
} // namespace

void FailAllocation(int n) {
    countdown = n;
    failed = false;
}

bool AllocationFailed() {
    return failed;
}

void* operator new(std::size_t size) {
    if (countdown > 0 && --countdown == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

// The nothrow form counts too (and must: its blocks come back through the delete below).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (countdown > 0 && --countdown == 0) {
        failed = true;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
