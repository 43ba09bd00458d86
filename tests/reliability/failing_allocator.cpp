// Preloaded into the program by scripts/alloc-sweep. It replaces the malloc family and
// operator new and fails one chosen allocation of our own code (the program and the port,
// which are the executable); the host's libraries always get their memory. An allocation is
// ours when the first caller outside the allocator and the C and C++ runtimes lies in the
// executable: fopen's buffer or a std::string's storage, asked for by our code, counts too.
// Anonymous mappings that our own code makes itself (mmap called from the executable: the
// port's VirtualAlloc) count as allocations too. It also presses keys in the program's window at
// chosen frames, so that one run goes through start-up, frames, a screenshot and shutdown without
// anything outside the process.
//
// Environment:
//   LUMIVANE_FAIL_ALLOCATION  N: our N-th allocation (from 1) fails; 0 or unset: none does
//   LUMIVANE_ALLOCATION_REPORT  file to append to: "alloc INDEX KIND SIZE SITE..." for each of
//                              our allocations (SITE: offsets into the executable, innermost
//                              first), "fail INDEX", "frame K" after each buffer swap, and at
//                              exit "live SIZE SITE..." for each of our blocks never freed,
//                              then "end"
//   LUMIVANE_KEYS  "FRAME:KEYSYM+ FRAME:KEYSYM- ...": after swap FRAME, the key goes down (+)
//                  or up (-)
//   LUMIVANE_ALLOCATION_LARGE  BYTES: also reports "large SIZE BLOCK HEAPTOP OBJECT+OFFSET" for
//                  every allocation of at least BYTES by anyone (OBJECT: the first caller
//                  outside the runtimes), to see whose memory moves the heap
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

constexpr int maxRanges = 64;
constexpr int siteDepth = 4;
constexpr int walkDepth = 64;

Range ownRanges[maxRanges];
int ownRangeCount = 0;
std::uintptr_t ownBias = 0;
// The runtimes allocate on behalf of their callers; this library is stepped over too.
Range passRanges[maxRanges];
int passRangeCount = 0;
// The dynamic loader's memory (link maps, error strings of dlopen and dlsym) is its own to
// keep, whoever asked: such blocks can be failed but are not counted as leaks.
Range loaderRanges[maxRanges];
int loaderRangeCount = 0;

std::atomic<bool> ready{false};
std::atomic<std::uint64_t> ownAllocations{0};
std::uint64_t failAt = 0;
std::size_t largeFrom = 0;
int report = -1;
thread_local int inside = 0;

bool InRanges(const Range* ranges, int count, std::uintptr_t address) {
    for (int i = 0; i < count; ++i) {
        if (address >= ranges[i].begin && address < ranges[i].end)
            return true;
    }
    return false;
}

bool IsRuntime(const char* name) {
    static const char* const runtimes[] = {"/libc.so", "/libstdc++.so", "/libgcc_s.so", "/ld-linux",
                                           "/libm.so"};
    for (const char* runtime : runtimes) {
        if (std::strstr(name, runtime) != nullptr)
            return true;
    }
    return false;
}

std::uintptr_t selfBase = 0;

int CollectRange(dl_phdr_info* info, std::size_t, void*) {
    const bool own = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    const bool pass = !own && (IsRuntime(info->dlpi_name) || info->dlpi_addr == selfBase);
    if (!own && !pass)
        return 0;
    if (own)
        ownBias = info->dlpi_addr;
    const bool loader = pass && std::strstr(info->dlpi_name, "/ld-linux") != nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        const Range range{info->dlpi_addr + segment.p_vaddr,
                          info->dlpi_addr + segment.p_vaddr + segment.p_memsz};
        if (own && ownRangeCount < maxRanges)
            ownRanges[ownRangeCount++] = range;
        if (pass && passRangeCount < maxRanges)
            passRanges[passRangeCount++] = range;
        if (loader && loaderRangeCount < maxRanges)
            loaderRanges[loaderRangeCount++] = range;
    }
    return 0;
}

// Formatting without the allocator: a line is built on the stack and written in one call.
struct Line {
    char text[256];
    std::size_t length = 0;
    Line& Put(const char* s) {
        while (*s != '\0' && length < sizeof text - 1)
            text[length++] = *s++;
        return *this;
    }
    Line& Number(std::uint64_t value, int base = 10) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % unsigned(base)];
            value /= unsigned(base);
        } while (value != 0 && n < 24);
        if (base == 16)
            Put("0x");
        while (n > 0 && length < sizeof text - 1)
            text[length++] = digits[--n];
        return *this;
    }
    void Write() {
        text[length++] = '\n';
        if (report >= 0)
            (void)!write(report, text, length);
    }
};

// Our blocks still allocated, by address: an open-addressed table with tombstones.
struct Block {
    std::uintptr_t address; // 0 empty, 1 removed
    std::size_t size;
    std::uintptr_t site[siteDepth];
};
constexpr std::size_t tableSize = 1u << 16;
Block* table = nullptr;
std::atomic_flag tableLock = ATOMIC_FLAG_INIT;
std::atomic<std::size_t> liveBlocks{0};

struct TableGuard {
    TableGuard() {
        while (tableLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~TableGuard() { tableLock.clear(std::memory_order_release); }
};

std::size_t Slot(std::uintptr_t address) {
    return (address >> 4) * 0x9E3779B97F4A7C15ull >> (64 - 16);
}

void Remember(void* block, std::size_t size, const std::uintptr_t* site) {
    if (block == nullptr || table == nullptr)
        return;
    TableGuard guard;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    for (std::size_t i = Slot(address), n = 0; n < tableSize; i = (i + 1) % tableSize, ++n) {
        if (table[i].address <= 1) {
            table[i].address = address;
            table[i].size = size;
            std::memcpy(table[i].site, site, sizeof table[i].site);
            liveBlocks.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
}

void Forget(void* block) {
    if (block == nullptr || liveBlocks.load(std::memory_order_relaxed) == 0)
        return;
    TableGuard guard;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    for (std::size_t i = Slot(address), n = 0; n < tableSize; i = (i + 1) % tableSize, ++n) {
        if (table[i].address == 0)
            return;
        if (table[i].address == address) {
            table[i].address = 1;
            liveBlocks.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }
}

enum class Kind { Malloc, Calloc, Realloc, Memalign, New, NewNothrow, Mmap };
const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Malloc:
        return "malloc";
    case Kind::Calloc:
        return "calloc";
    case Kind::Realloc:
        return "realloc";
    case Kind::Memalign:
        return "memalign";
    case Kind::New:
        return "new";
    case Kind::NewNothrow:
        return "new(nothrow)";
    case Kind::Mmap:
        return "mmap";
    }
    return "?";
}

// What the allocator decides for one call.
struct Decision {
    bool own = false;
    bool fail = false;
    bool loader = false; // asked for through the dynamic loader
    std::uintptr_t site[siteDepth] = {};
};

// Whether the caller is our code, and where; the N-th of ours is failed.
__attribute__((noinline)) Decision Decide(std::uintptr_t returnAddress, Kind kind,
                                          std::size_t size) {
    Decision decision;
    if (!ready.load(std::memory_order_acquire) || inside > 0)
        return decision;
    const std::uintptr_t caller = returnAddress - 1;
    if (!InRanges(ownRanges, ownRangeCount, caller) &&
        !InRanges(passRanges, passRangeCount, caller))
        return decision; // a host library's own call: nothing to walk
    ++inside;
    void* frames[walkDepth];
    const int depth = backtrace(frames, walkDepth);
    int sites = 0;
    for (int i = 0; i < depth && sites < siteDepth; ++i) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(frames[i]) - 1;
        if (sites == 0 && InRanges(passRanges, passRangeCount, address)) {
            if (InRanges(loaderRanges, loaderRangeCount, address))
                decision.loader = true;
            continue;
        }
        if (!InRanges(ownRanges, ownRangeCount, address)) {
            if (sites == 0)
                break; // the host asked, through a runtime
            continue;
        }
        decision.site[sites++] = address - ownBias;
    }
    --inside;
    if (sites == 0)
        return decision;
    decision.own = true;
    const std::uint64_t index = ownAllocations.fetch_add(1) + 1;
    decision.fail = index == failAt;
    Line line;
    line.Put("alloc ")
        .Number(index)
        .Put(" ")
        .Put(KindName(kind))
        .Put(decision.loader ? "(loader)" : "")
        .Put(" ")
        .Number(size);
    for (int i = 0; i < sites; ++i)
        line.Put(" ").Number(decision.site[i], 16);
    line.Write();
    if (decision.fail)
        Line().Put("fail ").Number(index).Write();
    return decision;
}

void ReportLarge(void* block, std::size_t size) {
    ++inside;
    void* frames[walkDepth];
    const int depth = backtrace(frames, walkDepth);
    std::uintptr_t caller = 0;
    for (int i = 0; i < depth && caller == 0; ++i) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(frames[i]) - 1;
        if (!InRanges(passRanges, passRangeCount, address))
            caller = address;
    }
    Dl_info info{};
    Line line;
    line.Put("large ")
        .Number(size)
        .Put(" ")
        .Number(reinterpret_cast<std::uintptr_t>(block), 16)
        .Put(" ");
    line.Number(reinterpret_cast<std::uintptr_t>(sbrk(0)), 16).Put(" ");
    if (caller != 0 && dladdr(reinterpret_cast<void*>(caller), &info) != 0 &&
        info.dli_fname != nullptr) {
        const char* name = std::strrchr(info.dli_fname, '/');
        line.Put(name != nullptr ? name + 1 : info.dli_fname).Put("+");
        line.Number(caller - reinterpret_cast<std::uintptr_t>(info.dli_fbase), 16);
    } else {
        line.Put("?");
    }
    line.Write();
    --inside;
}

void* Finish(const Decision& decision, void* block, std::size_t size) {
    if (decision.own && !decision.loader)
        Remember(block, size, decision.site);
    if (largeFrom != 0 && size >= largeFrom && inside == 0 && ready.load(std::memory_order_relaxed))
        ReportLarge(block, size);
    return block;
}

// Keys pressed after chosen buffer swaps, into every window the program made.
struct KeyStep {
    unsigned long frame;
    char keysym[32];
    bool down;
};
KeyStep keySteps[128];
int keyStepCount = 0;
Window windows[16];
int windowCount = 0;
unsigned long swaps = 0;

void ParseKeys(const char* text) {
    while (text != nullptr && *text != '\0' && keyStepCount < 128) {
        while (*text == ' ')
            ++text;
        if (*text == '\0')
            break;
        char* end = nullptr;
        KeyStep step{};
        step.frame = std::strtoul(text, &end, 10);
        if (end == text || *end != ':')
            break;
        text = end + 1;
        std::size_t n = 0;
        while (*text != '\0' && *text != ' ' && *text != '+' && *text != '-' &&
               n < sizeof step.keysym - 1)
            step.keysym[n++] = *text++;
        if (*text != '+' && *text != '-')
            break;
        step.down = *text++ == '+';
        keySteps[keyStepCount++] = step;
    }
}

void SendKey(Display* display, const KeyStep& step) {
    const KeySym keysym = XStringToKeysym(step.keysym);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (code == 0)
        return;
    for (int i = 0; i < windowCount; ++i) {
        XEvent event{};
        event.xkey.type = step.down ? KeyPress : KeyRelease;
        event.xkey.display = display;
        event.xkey.window = windows[i];
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
        event.xkey.same_screen = True;
        event.xkey.keycode = code;
        XSendEvent(display, windows[i], False, step.down ? KeyPressMask : KeyReleaseMask, &event);
    }
    // Back from the server before the next pump: the event is in the queue by then.
    XSync(display, False);
}

__attribute__((constructor(101))) void Start() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&Start), &self) != 0)
        selfBase = reinterpret_cast<std::uintptr_t>(self.dli_fbase);
    dl_iterate_phdr(CollectRange, nullptr);
    // The unwinder loads itself on first use; not inside an allocation of ours.
    void* warm[4];
    backtrace(warm, 4);
    table = static_cast<Block*>(__libc_calloc(tableSize, sizeof(Block)));
    if (const char* path = std::getenv("LUMIVANE_ALLOCATION_REPORT"))
        report = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (const char* n = std::getenv("LUMIVANE_FAIL_ALLOCATION"))
        failAt = std::strtoull(n, nullptr, 10);
    if (const char* n = std::getenv("LUMIVANE_ALLOCATION_LARGE"))
        largeFrom = std::strtoull(n, nullptr, 10);
    ParseKeys(std::getenv("LUMIVANE_KEYS"));
    ready.store(true, std::memory_order_release);
}

// After the program's static destruction: whatever of ours is still allocated was leaked.
__attribute__((destructor(101))) void Stop() {
    ready.store(false);
    // The buffers of the standard streams stay for the process's life, whoever wrote first.
    const auto stdoutBuffer = reinterpret_cast<std::uintptr_t>(stdout->_IO_buf_base);
    const auto stderrBuffer = reinterpret_cast<std::uintptr_t>(stderr->_IO_buf_base);
    if (table != nullptr) {
        TableGuard guard;
        for (std::size_t i = 0; i < tableSize; ++i) {
            if (table[i].address <= 1)
                continue;
            if (table[i].address == stdoutBuffer || table[i].address == stderrBuffer)
                continue;
            Line line;
            line.Put("live ").Number(table[i].size);
            for (std::uintptr_t site : table[i].site)
                if (site != 0)
                    line.Put(" ").Number(site, 16);
            line.Write();
        }
    }
    Line().Put("end ").Number(ownAllocations.load()).Write();
}

} // namespace

#define CALLER reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))

extern "C" {

__attribute__((visibility("default"))) void* malloc(std::size_t size) {
    const Decision d = Decide(CALLER, Kind::Malloc, size);
    if (d.fail) {
        errno = ENOMEM;
        return nullptr;
    }
    return Finish(d, __libc_malloc(size), size);
}

__attribute__((visibility("default"))) void* calloc(std::size_t count, std::size_t size) {
    const Decision d = Decide(CALLER, Kind::Calloc, count * size);
    if (d.fail) {
        errno = ENOMEM;
        return nullptr;
    }
    return Finish(d, __libc_calloc(count, size), count * size);
}

__attribute__((visibility("default"))) void* realloc(void* block, std::size_t size) {
    const Decision d = Decide(CALLER, Kind::Realloc, size);
    if (d.fail) {
        errno = ENOMEM;
        return nullptr;
    }
    // The block moves (or is freed by a zero size): its record goes with it.
    Forget(block);
    void* moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0 && block != nullptr) {
        Finish(d, block, size);
        return nullptr;
    }
    return Finish(d, moved, size);
}

__attribute__((visibility("default"))) void free(void* block) {
    Forget(block);
    __libc_free(block);
}

__attribute__((visibility("default"))) void* memalign(std::size_t alignment, std::size_t size) {
    const Decision d = Decide(CALLER, Kind::Memalign, size);
    if (d.fail) {
        errno = ENOMEM;
        return nullptr;
    }
    return Finish(d, __libc_memalign(alignment, size), size);
}

__attribute__((visibility("default"))) void* aligned_alloc(std::size_t alignment,
                                                           std::size_t size) {
    const Decision d = Decide(CALLER, Kind::Memalign, size);
    if (d.fail) {
        errno = ENOMEM;
        return nullptr;
    }
    return Finish(d, __libc_memalign(alignment, size), size);
}

__attribute__((visibility("default"))) int posix_memalign(void** result, std::size_t alignment,
                                                          std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    const Decision d = Decide(CALLER, Kind::Memalign, size);
    if (d.fail)
        return ENOMEM;
    void* block = Finish(d, __libc_memalign(alignment, size), size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

// Pages mapped by our own code (the immediate caller is the executable; the C library's own
// mappings for malloc are not walked, so nothing counts twice).
__attribute__((visibility("default"))) void* mmap(void* address, std::size_t length, int protection,
                                                  int flags, int fd, off_t offset) {
    const std::uintptr_t caller = CALLER - 1;
    const bool ours = (flags & MAP_ANONYMOUS) != 0 && InRanges(ownRanges, ownRangeCount, caller);
    Decision d = ours ? Decide(CALLER, Kind::Mmap, length) : Decision{};
    if (d.fail) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    // syscall() sets errno and gives -1 (MAP_FAILED) on failure.
    void* mapping =
        reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    if (mapping != MAP_FAILED && d.own)
        Remember(mapping, length, d.site);
    return mapping;
}

__attribute__((visibility("default"))) int munmap(void* address, std::size_t length) {
    Forget(address);
    return int(syscall(SYS_munmap, address, length));
}

// The program's buffer swaps: the key steps of this frame follow it.
__attribute__((visibility("default"))) void glXSwapBuffers(Display* display, XID drawable) {
    using Swap = void (*)(Display*, XID);
    static Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (next != nullptr)
        next(display, drawable);
    ++swaps;
    Line().Put("frame ").Number(swaps).Write();
    for (int i = 0; i < keyStepCount; ++i)
        if (keySteps[i].frame == swaps)
            SendKey(display, keySteps[i]);
}

__attribute__((visibility("default"))) Window
XCreateWindow(Display* display, Window parent, int x, int y, unsigned width, unsigned height,
              unsigned border, int depth, unsigned windowClass, Visual* visual, unsigned long mask,
              XSetWindowAttributes* attributes) {
    using Create = Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, int,
                              unsigned, Visual*, unsigned long, XSetWindowAttributes*);
    static Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "XCreateWindow"));
    const Window window = next(display, parent, x, y, width, height, border, depth, windowClass,
                               visual, mask, attributes);
    if (window != 0 && windowCount < 16)
        windows[windowCount++] = window;
    return window;
}

} // extern "C"

namespace {
__attribute__((noinline)) void* NewBlock(std::uintptr_t caller, std::size_t size,
                                         std::size_t alignment) {
    const Decision d = Decide(caller, Kind::New, size);
    if (d.fail)
        throw std::bad_alloc();
    void* block = alignment != 0 ? __libc_memalign(alignment, size == 0 ? 1 : size)
                                 : __libc_malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return Finish(d, block, size);
}

__attribute__((noinline)) void* NothrowBlock(std::uintptr_t caller, std::size_t size) {
    const Decision d = Decide(caller, Kind::NewNothrow, size);
    if (d.fail)
        return nullptr;
    return Finish(d, __libc_malloc(size == 0 ? 1 : size), size);
}
} // namespace

__attribute__((visibility("default"))) void* operator new(std::size_t size) {
    return NewBlock(CALLER, size, 0);
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size) {
    return NewBlock(CALLER, size, 0);
}
__attribute__((visibility("default"))) void* operator new(std::size_t size,
                                                          std::align_val_t alignment) {
    return NewBlock(CALLER, size, static_cast<std::size_t>(alignment));
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size,
                                                            std::align_val_t alignment) {
    return NewBlock(CALLER, size, static_cast<std::size_t>(alignment));
}
__attribute__((visibility("default"))) void* operator new(std::size_t size,
                                                          const std::nothrow_t&) noexcept {
    return NothrowBlock(CALLER, size);
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size,
                                                            const std::nothrow_t&) noexcept {
    return NothrowBlock(CALLER, size);
}
__attribute__((visibility("default"))) void operator delete(void* block) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block, std::size_t) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block, std::size_t) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block,
                                                            std::align_val_t) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block,
                                                              std::align_val_t) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block, std::size_t,
                                                            std::align_val_t) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block, std::size_t,
                                                              std::align_val_t) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block,
                                                            const std::nothrow_t&) noexcept {
    free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block,
                                                              const std::nothrow_t&) noexcept {
    free(block);
}
