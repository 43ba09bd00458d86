// A test program's own operator new: it counts the program's allocations and fails a chosen
// one. A program that links lumivane_test_allocation has it in place of the standard one.
#ifndef LUMIVANE_TESTS_SUPPORT_FAILING_ALLOCATION_H
#define LUMIVANE_TESTS_SUPPORT_FAILING_ALLOCATION_H

namespace testing_support {

// The n-th allocation through any operator new from now fails, once: the throwing forms throw
// std::bad_alloc, the nothrow forms return null. 0 fails none.
void FailAllocation(int n);
// The same, counting only `new (std::nothrow) T[n]`: 1 fails the next one, 2 the one after it.
void FailNothrowArrayAllocation(int n);
// True once the chosen allocation has been failed.
bool AllocationFailed();
// How many allocations every operator new of the program has made so far.
long Allocations();

} // namespace testing_support

#endif
