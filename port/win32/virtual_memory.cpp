// VirtualAlloc and VirtualFree over anonymous mappings: committed, read-write pages of their
// own, and the release of a whole allocation. The length of each allocation is kept in a page
// in front of it, as MEM_RELEASE is given no size.
#include <windows.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace port {
namespace {
size_t PageSize() {
    static const size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? size_t(page) : size_t(4096);
    }();
    return size;
}
} // namespace
} // namespace port

LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protection) {
    // Only what the program asks for: fresh read-write pages anywhere.
    if (address != nullptr || bytes == 0 || type != (MEM_COMMIT | MEM_RESERVE) ||
        protection != PAGE_READWRITE)
        return nullptr;
    const size_t page = port::PageSize();
    if (bytes > SIZE_MAX - 2 * page)
        return nullptr;
    const size_t length = (bytes + page - 1) / page * page + page;
    void* mapping =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    *static_cast<size_t*>(mapping) = length;
    return static_cast<char*>(mapping) + page;
}

BOOL WINAPI VirtualFree(LPVOID address, SIZE_T bytes, DWORD type) {
    if (address == nullptr || bytes != 0 || type != MEM_RELEASE)
        return FALSE;
    char* mapping = static_cast<char*>(address) - port::PageSize();
    return munmap(mapping, *reinterpret_cast<size_t*>(mapping)) == 0 ? TRUE : FALSE;
}
