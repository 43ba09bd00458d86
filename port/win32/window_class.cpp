/*
 * Keeps the process's window classes as heap records in one vector and finds them by name and
 * module. Registration turns away a bad name, a missing window procedure or a repeated pair of
 * name and module before it stores a copy; removal needs that same pair and no remaining windows.
 * Lookup through FindWindowClass is looser: it falls back to another module's class.
 */
#include "win32/window_class.h"

#include "common/trace.h"

#include <strings.h>

#include <memory>
#include <new>
#include <vector>

namespace port {
namespace {
// Held by pointer so that a record keeps its address when the vector grows or closes a gap: what
// FindWindowClass returned stays good until that class is erased.
std::vector<std::unique_ptr<WindowClass>> classes;

// Class names given as atoms (MAKEINTATOM) are not supported: only names.
bool IsName(LPCSTR name) {
    return name != nullptr && uintptr_t(name) > 0xFFFF;
}

// Needs a name that passed IsName, as strcasecmp reads it. Name and module must both match.
std::vector<std::unique_ptr<WindowClass>>::iterator Find(LPCSTR name, HINSTANCE instance) {
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if ((*it)->instance == instance && strcasecmp((*it)->name.c_str(), name) == 0)
            return it;
    }
    return classes.end();
}
} // namespace

WindowClass* FindWindowClass(LPCSTR name, HINSTANCE instance) {
    if (!IsName(name))
        return nullptr;
    auto it = Find(name, instance);
    if (it != classes.end())
        return it->get();
    // When the module has no such class itself, the earliest registered one of that name wins.
    for (const auto& windowClass : classes) {
        if (strcasecmp(windowClass->name.c_str(), name) == 0)
            return windowClass.get();
    }
    return nullptr;
}

} // namespace port

ATOM WINAPI RegisterClass(const WNDCLASS* windowClass) {
    if (windowClass == nullptr)
        return port::Refuse(port::Layer::win32, "RegisterClass: no class");
    if (!port::IsName(windowClass->lpszClassName)) {
        return port::Refuse(port::Layer::win32,
                            "RegisterClass: class atom %u: only class names work",
                            unsigned(uintptr_t(windowClass->lpszClassName)));
    }
    if (windowClass->lpfnWndProc == nullptr) {
        return port::Refuse(port::Layer::win32, "RegisterClass: \"%s\" has no window procedure",
                            windowClass->lpszClassName);
    }
    if (port::Find(windowClass->lpszClassName, windowClass->hInstance) != port::classes.end()) {
        return port::Refuse(port::Layer::win32,
                            "RegisterClass: \"%s\" is already registered by this module",
                            windowClass->lpszClassName);
    }
    // The record is complete before it joins the list, so running out of memory at any step leaves
    // the list as it was.
    try {
        auto record = std::make_unique<port::WindowClass>();
        record->name = windowClass->lpszClassName;
        record->instance = windowClass->hInstance;
        record->style = windowClass->style;
        record->proc = windowClass->lpfnWndProc;
        record->cursor = windowClass->hCursor;
        record->icon = windowClass->hIcon;
        port::classes.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        return 0; // no memory for the class: not registered
    }
    // Atoms of registered classes lie in 0xC000-0xFFFF.
    static WORD nextAtom = 0xC000;
    const ATOM atom = nextAtom;
    // After 0xFFFF comes 0xC000 again. The record does not keep its atom, so a class cannot be
    // looked up by it.
    nextAtom = nextAtom == 0xFFFF ? WORD(0xC000) : WORD(nextAtom + 1);
    return atom;
}

BOOL WINAPI UnregisterClass(LPCSTR className, HINSTANCE instance) {
    if (!port::IsName(className)) {
        return port::Refuse(port::Layer::win32,
                            "UnregisterClass: class atom %u: only class names work",
                            unsigned(uintptr_t(className)));
    }
    auto it = port::Find(className, instance);
    if (it == port::classes.end()) {
        return port::Refuse(port::Layer::win32,
                            "UnregisterClass: this module registered no class \"%s\"", className);
    }
    // Windows refuses while windows of the class still exist.
    if ((*it)->windowCount > 0) {
        return port::Refuse(port::Layer::win32, "UnregisterClass: \"%s\" still has %d windows",
                            className, (*it)->windowCount);
    }
    port::classes.erase(it);
    return TRUE;
}
