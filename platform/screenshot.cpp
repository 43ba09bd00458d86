#include "platform/error_log.h"
#include "platform/render_window.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
const int screenshotNames = 1000;

// Writes the whole TGA; false when any byte did not reach the file.
bool WriteTGA(std::FILE* file, int width, int height, const unsigned char* pixels,
              uint64_t pixelBytes) {
    const unsigned char header[18] = {
        0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        static_cast<unsigned char>(width & 0xFF),
        static_cast<unsigned char>((width >> 8) & 0xFF),
        static_cast<unsigned char>(height & 0xFF),
        static_cast<unsigned char>((height >> 8) & 0xFF),
        32, 0};
    if (std::fwrite(header, 1, sizeof(header), file) != sizeof(header)) return false;
    if (pixelBytes > 0 && std::fwrite(pixels, 1, size_t(pixelBytes), file) != pixelBytes) {
        return false;
    }
    return std::fflush(file) == 0;
}
}  // namespace

void RenderWindow::CaptureScreenshot() {
    char fileName[32];
    int n = 0;
    for (; n < screenshotNames; ++n) {
        std::snprintf(fileName, sizeof(fileName), "screen%03d.tga", n);
        std::FILE* existing = std::fopen(fileName, "rb");
        if (existing == nullptr) break;
        std::fclose(existing);
    }
    if (n == screenshotNames) {
        errorLog.WriteError("No space to save screenshot - 0-999 exist");
        return;
    }
    errorLog.WriteSuccess("Saving %s", fileName);

    const uint64_t w = width > 0 ? uint64_t(width) : 0;
    const uint64_t h = height > 0 ? uint64_t(height) : 0;
    const uint64_t pixelBytes = w * h * 4;
    unsigned char* pixels = nullptr;
    if (pixelBytes <= SIZE_MAX) pixels = static_cast<unsigned char*>(std::malloc(size_t(pixelBytes) + 1));
    if (pixels == nullptr) {
        errorLog.WriteError("Unable to allocate memory for screen data");
        return;
    }

    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    for (uint64_t i = 0; i < pixelBytes; i += 4) {
        const unsigned char red = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = red;
    }

    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) {
        errorLog.WriteError("Unable to create screenshot file %s", fileName);
        std::free(pixels);
        return;
    }
    bool written = WriteTGA(file, width, height, pixels, pixelBytes);
    if (std::fclose(file) != 0) written = false;
    std::free(pixels);
    if (!written) {
        // A cut-off picture would pass for a screenshot; leave nothing behind.
        std::remove(fileName);
        errorLog.WriteError("Unable to write screenshot file %s", fileName);
        return;
    }
    errorLog.WriteSuccess("Saved Screenshot: %s", fileName);
}
