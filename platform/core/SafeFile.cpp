#include "platform/core/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sq
{
namespace
{
std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    return "not a regular file";
}

std::string OpenError(int code)
{
    switch (code)
    {
    case ENOENT:
        return "no such file";
    case ELOOP:
        return "a loop of symbolic links";
    case EACCES:
        return "not readable (permission denied)";
    case EISDIR:
        return "a folder, not a file";
    default:
        return std::strerror(code);
    }
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Opens without waiting and checks what was opened; the descriptor, or -1 with `error` set.
int OpenRegular(const std::filesystem::path& path, std::string& error, struct stat& info)
{
    // O_NONBLOCK: opening a pipe that nobody writes returns at once instead of waiting for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        error = OpenError(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = ::fstat(fd, &info) != 0 ? OpenError(errno) : KindOf(info.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

std::string SafeFile::Refusal(const std::filesystem::path& path)
{
    std::string error;
    struct stat info
    {
    };
    Descriptor d{OpenRegular(path, error, info)};
    return error;
}

std::optional<std::string> SafeFile::Read(const std::filesystem::path& path, size_t maxBytes,
                                          std::string& error)
{
    struct stat info
    {
    };
    Descriptor d{OpenRegular(path, error, info)};
    if (d.fd < 0) return std::nullopt;
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
    {
        error = fmt::format("larger than {} bytes", maxBytes);
        return std::nullopt;
    }
    std::string text;
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
        {
            error = OpenError(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        // A file that grows while it is read is still held to the cap.
        if (text.size() + static_cast<size_t>(n) > maxBytes)
        {
            error = fmt::format("larger than {} bytes", maxBytes);
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(n));
        // The size it had when opened, read whole: a last read that finds the end costs every
        // resource file a system call.
        if (text.size() == static_cast<size_t>(info.st_size)) break;
    }
    return text;
}
} // namespace sq
