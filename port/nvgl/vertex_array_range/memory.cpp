// The memory wglAllocateMemoryNV and glXAllocateMemoryNV hand out: plain memory, since the
// host reads the arrays from client memory wherever they lie, aligned for a valid range.
// Any thread may free what any other allocated; a pointer that is not one of these, or was
// freed already, is ignored.
#include "nvgl/host/host.h"
#include "nvgl/nvgl.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

namespace nvgl {
namespace {

constexpr size_t kAlignment = 64; // a cache line; a range wants 32

Mutex blocksMutex;
// Each block handed out, by the pointer given, with the allocation behind it.
std::unordered_map<void*, void*>& Blocks() {
    static auto* blocks = new std::unordered_map<void*, void*>;
    return *blocks;
}

} // namespace

void* AllocateMemory(GLsizei size, GLfloat, GLfloat, GLfloat) {
    if (size <= 0)
        return nullptr;
    void* raw = nullptr;
    try {
        raw = ::operator new(size_t(size) + kAlignment - 1);
        const uintptr_t at =
            (reinterpret_cast<uintptr_t>(raw) + kAlignment - 1) & ~(kAlignment - 1);
        void* block = reinterpret_cast<void*>(at);
        std::lock_guard<Mutex> lock(blocksMutex);
        Blocks().emplace(block, raw);
        return block;
    } catch (const std::bad_alloc&) {
        ::operator delete(raw);
        return nullptr; // no memory: null, and no GL error
    }
}

bool FreeMemory(void* pointer) {
    void* raw = nullptr;
    {
        std::lock_guard<Mutex> lock(blocksMutex);
        auto it = Blocks().find(pointer);
        if (it == Blocks().end())
            return false;
        raw = it->second;
        Blocks().erase(it);
    }
    ::operator delete(raw);
    return true;
}

} // namespace nvgl
