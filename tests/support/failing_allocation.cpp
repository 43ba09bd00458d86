// In a file of its own, so that no caller sees operator new and operator delete side by side.
#include "support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

enum class Counted { Every, NothrowArray };

// The host's driver threads allocate too: every piece of state here is atomic.
std::atomic<long> allocations{0};
std::atomic<int> countdown{0};
std::atomic<Counted> counted{Counted::Every};
std::atomic<bool> failed{false};

void Arm(int n, Counted which) {
    countdown.store(0);
    failed.store(false);
    counted.store(which);
    countdown.store(n);
}

// Counts one allocation of the kind; true when it is the one to fail.
bool Refuse(Counted kind) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (counted.load() != Counted::Every && counted.load() != kind)
        return false;
    int left = countdown.load();
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 1)
        return false;
    failed.store(true);
    return true;
}

void* Allocate(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    if (Refuse(Counted::Every))
        throw std::bad_alloc();
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}

} // namespace

namespace testing_support {

void FailAllocation(int n) {
    Arm(n, Counted::Every);
}

void FailNothrowArrayAllocation(int n) {
    Arm(n, Counted::NothrowArray);
}

bool AllocationFailed() {
    return failed.load();
}

long Allocations() {
    return allocations.load();
}

} // namespace testing_support

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Refuse(Counted::Every) ? nullptr : Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Refuse(Counted::NothrowArray) ? nullptr : Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
