#include "platform/app/DataDirLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace sq
{
DataDirLock::~DataDirLock()
{
    // Closing drops the lock; the file stays, so the next game finds the same one to lock.
    if (m_fd >= 0) ::close(m_fd);
}

DataDirLock::Result DataDirLock::Take(const std::filesystem::path& dir, std::string& detail)
{
    const std::filesystem::path file = dir / FILE_NAME;
    // O_NOFOLLOW: a link planted under the lock's name cannot make the game write elsewhere.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
    {
        detail = file.string() + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (error != EWOULDBLOCK)
        {
            detail = file.string() + ": " + std::strerror(error);
            return Result::Unavailable;
        }
        std::string pid = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
        size_t digits = 0;
        while (digits < pid.size() && pid[digits] >= '0' && pid[digits] <= '9')
            ++digits;
        pid.resize(digits);
        detail = pid.empty() ? "another process" : "process " + pid;
        return Result::Held;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    {
        // The lock holds without the id; a second game just cannot say whose it is.
    }
    m_fd = fd;
    return Result::Taken;
}
} // namespace sq
