#include "platform/error_log.h"
#include "platform/render_window.h"

#include <GL/gl.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {
const int screenshotNames = 1000;

// Writes all of data; false when any byte did not reach the file.
bool WriteAll(HANDLE file, const unsigned char* data, uint64_t bytes) {
    while (bytes > 0) {
        const DWORD chunk = bytes > 0x40000000u ? DWORD(0x40000000u) : DWORD(bytes);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written != chunk)
            return false;
        data += chunk;
        bytes -= chunk;
    }
    return true;
}

bool WriteTGA(HANDLE file, int width, int height, const unsigned char* pixels,
              uint64_t pixelBytes) {
    const unsigned char header[18] = {0,
                                      0,
                                      2,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      static_cast<unsigned char>(width & 0xFF),
                                      static_cast<unsigned char>((width >> 8) & 0xFF),
                                      static_cast<unsigned char>(height & 0xFF),
                                      static_cast<unsigned char>((height >> 8) & 0xFF),
                                      32,
                                      0};
    return WriteAll(file, header, sizeof(header)) && WriteAll(file, pixels, pixelBytes);
}

// Creates the file only if its name is free: a name that exists in any form (a file that
// cannot be read, a dangling symbolic link, a file another copy of the program has just
// made) is never written through or replaced.
HANDLE CreateNewFile(const char* fileName, DWORD* error) {
    HANDLE file = CreateFile(fileName, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    *error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return file;
}
} // namespace

void RenderWindow::CaptureScreenshot() {
    char fileName[32];
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    int n = 0;
    for (; n < screenshotNames; ++n) {
        std::snprintf(fileName, sizeof(fileName), "screen%03d.tga", n);
        file = CreateNewFile(fileName, &error);
        if (file != INVALID_HANDLE_VALUE)
            break;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (n == screenshotNames) {
        errorLog.WriteError("No space to save screenshot - 0-999 exist");
        return;
    }
    errorLog.WriteSuccess("Saving %s", fileName);
    if (file == INVALID_HANDLE_VALUE) {
        errorLog.WriteError("Unable to create screenshot file %s", fileName);
        return;
    }

    const uint64_t w = width > 0 ? uint64_t(width) : 0;
    const uint64_t h = height > 0 ? uint64_t(height) : 0;
    const uint64_t pixelBytes = w * h * 4;
    // Pages of its own, given back to the system when the capture ends: from the heap, the
    // buffer would settle among the driver's blocks and keep the pages it once touched.
    unsigned char* pixels = nullptr;
    if (pixelBytes < SIZE_MAX) {
        pixels = static_cast<unsigned char*>(VirtualAlloc(
            nullptr, SIZE_T(pixelBytes) + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    if (pixels == nullptr) {
        // The empty file made for this capture goes again.
        CloseHandle(file);
        DeleteFile(fileName);
        errorLog.WriteError("Unable to allocate memory for screen data");
        return;
    }

    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    for (uint64_t i = 0; i < pixelBytes; i += 4) {
        const unsigned char red = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = red;
    }

    bool written = WriteTGA(file, width, height, pixels, pixelBytes);
    if (!CloseHandle(file))
        written = false;
    VirtualFree(pixels, 0, MEM_RELEASE);
    if (!written) {
        // A cut-off picture would pass for a screenshot; leave nothing behind. The file is
        // ours: it was created by this capture.
        DeleteFile(fileName);
        errorLog.WriteError("Unable to write screenshot file %s", fileName);
        return;
    }
    errorLog.WriteSuccess("Saved Screenshot: %s", fileName);
}
