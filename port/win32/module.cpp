#include "common/trace.h"

#include <windows.h>

namespace {
// One module: the program. Its handle only has to be distinct from null.
HINSTANCE__* const programModule = reinterpret_cast<HINSTANCE__*>(0x400000);
} // namespace

HMODULE WINAPI GetModuleHandle(LPCSTR name) {
    if (name != nullptr) {
        return port::Refuse(port::Layer::win32,
                            "GetModuleHandle(\"%s\"): there is only the program", name);
    }
    return programModule;
}
