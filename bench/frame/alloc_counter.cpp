// The allocator of this executable: every malloc-family call and operator new, from our code
// or from any shared library, lands here and goes on to glibc's own allocator. While counting
// is on, each allocation is put down to the first caller outside the allocator and the C and
// C++ runtimes: code in this executable is ours, anything else the host's.
#include "bench/frame/alloc_counter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

extern "C" {
// These glibc entry points go straight to its allocator. The hooks below call them because calling
// malloc by name would land back in this file and recurse.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

// The hooks live in a section of their own so that the classifier can step over them.
#define LUMIVANE_ALLOC_HOOK __attribute__((section("lumivane_alloc_hooks"), noinline))
// The linker supplies these two symbols at the ends of any section whose name is a valid C
// identifier, so they must change together with the section name in the macro above.
extern "C" const char __start_lumivane_alloc_hooks[];
extern "C" const char __stop_lumivane_alloc_hooks[];

namespace {

// Half-open: begin is inside, end is the first address past it.
struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// Fixed sizes keep the bookkeeping free of allocations. Ranges and sites beyond the limits are
// dropped.
constexpr int kMaxRanges = 64;
constexpr int kMaxSites = 16;
constexpr int kMaxDepth = 48;

// CollectRange fills these tables before counting goes on, and Classify reads them without a lock,
// so they must not change while counting.
Range ownRanges[kMaxRanges];
int ownRangeCount = 0;
Range runtimeRanges[kMaxRanges];
int runtimeRangeCount = 0;

std::atomic<bool> counting{false};
std::atomic<std::uint64_t> ownCount{0};
std::atomic<std::uint64_t> hostCount{0};
// Counts the slots asked for, not those filled, so it can pass kMaxSites and readers have to clamp
// it.
std::atomic<int> siteCount{0};
std::uintptr_t sites[kMaxSites];

// Set while this thread is inside Classify. If backtrace allocates, the hook enters Classify
// again, and this flag ends the recursion there. Being per thread, it leaves other threads'
// allocations classified as usual.
thread_local bool classifying = false;

bool InRanges(const Range* ranges, int count, std::uintptr_t address) {
    for (int i = 0; i < count; ++i) {
        if (address >= ranges[i].begin && address < ranges[i].end)
            return true;
    }
    return false;
}

// The C runtime, the C++ runtime and the unwinder allocate on behalf of whoever called them.
bool IsRuntime(const char* name) {
    // The leading slash and the ".so" keep the substring match narrow: "/libm.so" matches
    // ".../libm.so.6" but not ".../libmount.so.1".
    static const char* const kRuntimes[] = {"/libc.so", "/libstdc++.so", "/libgcc_s.so",
                                            "/ld-linux", "/libm.so"};
    for (const char* runtime : kRuntimes) {
        if (std::strstr(name, runtime) != nullptr)
            return true;
    }
    return false;
}

int CollectRange(dl_phdr_info* info, std::size_t, void*) {
    // dl_iterate_phdr reports the main executable with an empty name.
    const bool own = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    const bool runtime = !own && IsRuntime(info->dlpi_name);
    if (!own && !runtime)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // Return addresses point into code, so only loaded, executable segments matter.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        // Segment addresses are relative to the load base: base 0x7000000, p_vaddr 0x2000 and
        // p_memsz 0x500 give 0x7002000 up to, not including, 0x7002500.
        const Range range{info->dlpi_addr + segment.p_vaddr,
                          info->dlpi_addr + segment.p_vaddr + segment.p_memsz};
        if (own && ownRangeCount < kMaxRanges)
            ownRanges[ownRangeCount++] = range;
        if (runtime && runtimeRangeCount < kMaxRanges)
            runtimeRanges[runtimeRangeCount++] = range;
    }
    // A nonzero result would end the walk before the remaining objects were seen.
    return 0;
}

void RecordSite(std::uintptr_t address) {
    const int seen = siteCount.load(std::memory_order_relaxed);
    for (int i = 0; i < seen && i < kMaxSites; ++i) {
        if (sites[i] == address)
            return;
    }
    // The atomic increment hands each thread a slot of its own, so two new sites found at once do
    // not overwrite each other.
    const int slot = siteCount.fetch_add(1, std::memory_order_relaxed);
    if (slot < kMaxSites)
        sites[slot] = address;
}

// Walks outward from the hook and lets the first frame that is neither hook nor runtime decide.
// For a new expression in our code the frames may run Classify, NewBlock, operator new, then our
// function: three are skipped and the fourth counts as ours. A host library that we called counts
// as host, since the walk stops at it. If no frame qualifies within kMaxDepth, the host gets the
// allocation.
LUMIVANE_ALLOC_HOOK void Classify() {
    if (classifying) { // the unwinder itself: not a caller's allocation
        hostCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    classifying = true;
    void* frames[kMaxDepth];
    const int depth = backtrace(frames, kMaxDepth);
    bool own = false;
    const auto hookBegin = reinterpret_cast<std::uintptr_t>(__start_lumivane_alloc_hooks);
    const auto hookEnd = reinterpret_cast<std::uintptr_t>(__stop_lumivane_alloc_hooks);
    for (int i = 0; i < depth; ++i) {
        // A return address points after the call; step back into the calling instruction.
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(frames[i]) - 1;
        if (address >= hookBegin && address < hookEnd)
            continue;
        if (InRanges(runtimeRanges, runtimeRangeCount, address))
            continue;
        own = InRanges(ownRanges, ownRangeCount, address);
        if (own)
            RecordSite(address);
        break;
    }
    (own ? ownCount : hostCount).fetch_add(1, std::memory_order_relaxed);
    classifying = false;
}

// Costs one relaxed load while counting is off. It is outside the hook section, so it has to be
// inlined into the hooks: a frame of its own would be taken for our code.
inline void Count() {
    if (__builtin_expect(counting.load(std::memory_order_relaxed), 0))
        Classify();
}

} // namespace

extern "C" {

LUMIVANE_ALLOC_HOOK void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}

LUMIVANE_ALLOC_HOOK void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}

// One call is one count, whether the block grows in place, moves or shrinks.
LUMIVANE_ALLOC_HOOK void* realloc(void* block, std::size_t size) {
    Count();
    return __libc_realloc(block, size);
}

LUMIVANE_ALLOC_HOOK void free(void* block) {
    __libc_free(block);
}

LUMIVANE_ALLOC_HOOK void* memalign(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

LUMIVANE_ALLOC_HOOK void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

// The alignment must be a power of two: 16 & 15 is 0 and passes, 24 & 23 is 16 and is refused.
// Refused calls return before Count, and on failure *result is left untouched.
LUMIVANE_ALLOC_HOOK int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    Count();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

} // extern "C"

namespace {

// operator new must return a non-null pointer even for size zero, so one byte is requested then.
LUMIVANE_ALLOC_HOOK void* NewBlock(std::size_t size) {
    Count();
    void* block = __libc_malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

LUMIVANE_ALLOC_HOOK void* NewAlignedBlock(std::size_t size, std::align_val_t alignment) {
    Count();
    void* block = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

LUMIVANE_ALLOC_HOOK void* operator new(std::size_t size) {
    return NewBlock(size);
}
LUMIVANE_ALLOC_HOOK void* operator new[](std::size_t size) {
    return NewBlock(size);
}
// Reports failure by returning null, so it bypasses NewBlock, which throws.
LUMIVANE_ALLOC_HOOK void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return __libc_malloc(size == 0 ? 1 : size);
}
LUMIVANE_ALLOC_HOOK void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return __libc_malloc(size == 0 ? 1 : size);
}
LUMIVANE_ALLOC_HOOK void* operator new(std::size_t size, std::align_val_t alignment) {
    return NewAlignedBlock(size, alignment);
}
LUMIVANE_ALLOC_HOOK void* operator new[](std::size_t size, std::align_val_t alignment) {
    return NewAlignedBlock(size, alignment);
}
// The delete forms share one release call, because each operator new above takes its block from
// __libc_malloc or __libc_memalign, and __libc_free accepts both. Size and alignment are not
// needed.
void operator delete(void* block) noexcept {
    __libc_free(block);
}
void operator delete[](void* block) noexcept {
    __libc_free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    __libc_free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    __libc_free(block);
}

namespace bench {

// The order matters: ranges first, then the unwinder's warm-up, then the zeroing, and the switch
// last. Resetting the range counts lets a later call rebuild the tables instead of appending to
// them.
void StartCountingAllocations() {
    ownRangeCount = 0;
    runtimeRangeCount = 0;
    dl_iterate_phdr(CollectRange, nullptr);
    // The unwinder loads itself on first use; do that now, outside the count.
    void* warm[4];
    backtrace(warm, 4);
    ownCount = 0;
    hostCount = 0;
    siteCount = 0;
    counting = true;
}

// Counts and sites stay in place until the next start, so the sites can still be reported
// afterwards.
AllocCounts StopCountingAllocations() {
    counting = false;
    AllocCounts counts;
    counts.ours = ownCount.load();
    counts.host = hostCount.load();
    return counts;
}

// Call it after counting has stopped, since dladdr and fprintf may allocate through the hooks.
// With 20 slots asked for, the clamp prints 16.
void ReportOwnAllocationSites(std::FILE* out) {
    const int count = siteCount.load() < kMaxSites ? siteCount.load() : kMaxSites;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        const void* address = reinterpret_cast<const void*>(sites[i]);
        // The offset from the load base stays the same between runs even when the base moves: site
        // 0x5501233 in an object loaded at 0x5500000 prints +0x1233.
        if (dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
            std::fprintf(out, "allocation site: %s+0x%zx (%s)\n", info.dli_fname,
                         static_cast<std::size_t>(sites[i] -
                                                  reinterpret_cast<std::uintptr_t>(info.dli_fbase)),
                         info.dli_sname != nullptr ? info.dli_sname : "?");
        } else {
            std::fprintf(out, "allocation site: %p\n", address);
        }
    }
}

} // namespace bench
