// Files as Win32 handles over POSIX descriptors: only creating a new file, writing it, closing
// and deleting it, which is what the program does with them.
#include <windows.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace port {
namespace {
thread_local DWORD lastError = 0;

BOOL Fail(DWORD error) {
    lastError = error;
    return FALSE;
}

DWORD ErrorOf(int error) {
    switch (error) {
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// A file handle is its descriptor plus one: never null, never INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(intptr_t(fd) + 1);
}
int DescriptorOf(HANDLE handle) {
    const intptr_t value = reinterpret_cast<intptr_t>(handle);
    return value >= 1 && value - 1 <= intptr_t(0x7FFFFFFF) ? int(value - 1) : -1;
}
} // namespace
} // namespace port

HANDLE WINAPI CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE templateFile) {
    (void)shareMode;
    (void)security;
    (void)flags;
    if (name == nullptr || access != GENERIC_WRITE || disposition != CREATE_NEW ||
        templateFile != nullptr) {
        port::lastError = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    // O_EXCL: a name that exists in any form (a dangling symbolic link too) is refused.
    int fd;
    do {
        fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        port::lastError = port::ErrorOf(errno);
        return INVALID_HANDLE_VALUE;
    }
    port::lastError = 0;
    return port::HandleOf(fd);
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written,
                      LPOVERLAPPED overlapped) {
    if (written != nullptr)
        *written = 0;
    const int fd = port::DescriptorOf(file);
    if (fd < 0)
        return port::Fail(ERROR_INVALID_HANDLE);
    if (overlapped != nullptr || (buffer == nullptr && bytes > 0))
        return port::Fail(ERROR_INVALID_PARAMETER);
    const char* next = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < bytes) {
        const ssize_t n = write(fd, next + done, size_t(bytes - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (written != nullptr)
                *written = done;
            return port::Fail(n < 0 ? port::ErrorOf(errno) : ERROR_DISK_FULL);
        }
        done += DWORD(n);
    }
    if (written != nullptr)
        *written = done;
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) {
    const int fd = port::DescriptorOf(object);
    if (fd < 0)
        return port::Fail(ERROR_INVALID_HANDLE);
    // The data went to the file with each write; an error here is a late write error.
    if (close(fd) != 0 && errno != EINTR)
        return port::Fail(port::ErrorOf(errno));
    return TRUE;
}

BOOL WINAPI DeleteFile(LPCSTR name) {
    if (name == nullptr)
        return port::Fail(ERROR_INVALID_PARAMETER);
    if (unlink(name) != 0)
        return port::Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : port::ErrorOf(errno));
    return TRUE;
}

DWORD WINAPI GetLastError() {
    return port::lastError;
}
