// An operator new for one test program that fails a chosen allocation, once.
#ifndef LUMIVANE_TESTS_NVGL_VP_FAILING_NEW_H
#define LUMIVANE_TESTS_NVGL_VP_FAILING_NEW_H

// The n-th operator new from now throws std::bad_alloc; 0 fails none.
void FailAllocation(int n);
// True once the chosen allocation has been failed.
bool AllocationFailed();

#endif
