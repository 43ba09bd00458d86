// Counts heap allocations (malloc, calloc, realloc, aligned forms, operator new) while
// counting is on, and tells ours from the host's by the code that asked for the memory.
#ifndef LUMIVANE_BENCH_FRAME_ALLOC_COUNTER_H
#define LUMIVANE_BENCH_FRAME_ALLOC_COUNTER_H

#include <cstdint>
#include <cstdio>

namespace bench {

struct AllocCounts {
    // Asked for by code linked into this executable: the program, the port, the harness.
    std::uint64_t ours = 0;
    // Asked for by the host's libraries (libGL, the driver, LLVM, Xlib), on any thread.
    std::uint64_t host = 0;
};

// Starts counting from zero. Resolves the address ranges it needs first, so that it
// allocates nothing itself while counting.
void StartCountingAllocations();
AllocCounts StopCountingAllocations();

// Names the places in this executable that allocated while counting was on (up to a few),
// so that an allocation of ours can be found.
void ReportOwnAllocationSites(std::FILE* out);

} // namespace bench

#endif
