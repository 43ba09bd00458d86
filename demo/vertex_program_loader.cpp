#include "demo/vertex_program_loader.h"

#include "glext/entry_points.h"
#include "platform/error_log.h"

#include <cstdio>
#include <cstdlib>

bool LoadVertexProgramFile(const char* path, GLuint programName) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fputs("Unable to open vertex program\n", stdout);
        std::fflush(stdout);
        return false;
    }

    // The length is the file's size in bytes; a file whose size cannot be learnt, or does not
    // fit the GL's length type, is treated as unreadable.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length < 0 || (unsigned long)length > 0x7FFFFFFFul || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        std::fputs("Unable to open vertex program\n", stdout);
        std::fflush(stdout);
        return false;
    }

    // One byte more than the text so that an empty file still gets a buffer of its own;
    // the driver is told the text's own length.
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(std::size_t(length) + 1));
    if (buffer == nullptr) {
        std::fclose(file);
        std::fputs("Unable to allocate space for vertex program text\n", stdout);
        std::fflush(stdout);
        return false;
    }
    // A file that shrank under us gives a shorter text, never unread bytes.
    const std::size_t got = std::fread(buffer, 1, std::size_t(length), file);
    std::fclose(file);

    glLoadProgramNV(GL_VERTEX_PROGRAM_NV, programName, GLsizei(got), buffer);
    std::free(buffer);

    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_NV, &position);
    if (position == -1)
        return true;

    errorLog.WriteError("Program error at position %d in %s\n", position, path);
    return false;
}
