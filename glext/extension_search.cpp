#include "glext/extension_search.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstring>

bool IsExtensionInString(const char* extensions, const char* name) {
    if (extensions == nullptr || name == nullptr)
        return false;
    const std::size_t nameLength = std::strlen(name);
    const char* const end = extensions + std::strlen(extensions);
    const char* token = extensions;
    while (token < end) {
        const char* tokenEnd = token;
        while (tokenEnd < end && *tokenEnd != ' ')
            ++tokenEnd;
        const std::size_t tokenLength = std::size_t(tokenEnd - token);
        if (tokenLength == nameLength && std::memcmp(token, name, nameLength) == 0)
            return true;
        // Past the token and the space after it; at the end this steps onto the terminator's
        // position, which ends the loop.
        token = tokenEnd + 1;
    }
    return false;
}

bool IsExtensionSupported(const char* name) {
    // Without a current context the GL gives no string, and nothing is supported.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return IsExtensionInString(extensions, name);
}
