// Makes a chosen upcoming `new (std::nothrow) T[n]` of this test program return null.
#ifndef LUMIVANE_TESTS_GEOMETRY_FAILING_ALLOCATION_H
#define LUMIVANE_TESTS_GEOMETRY_FAILING_ALLOCATION_H

// 1 fails the next nothrow array allocation, 2 the one after it; 0 fails none.
void FailNothrowArrayAllocation(int which);

#endif
