#pragma once
// One game per data directory: a lock on the file "squishlane.lock" in it, held for as long as
// this object lives (the life of the process), with the holder's process id written in the
// file. The operating system drops the lock with its holder, so a lock left by a process that
// died blocks nobody.

#include <filesystem>
#include <string>

namespace sq
{
class DataDirLock
{
public:
    static constexpr const char* FILE_NAME = "squishlane.lock";

    enum class Result
    {
        Taken,      // this process holds the directory
        Held,       // another live process holds it; `detail` says which
        Unavailable // no lock can be made there (a read-only folder); `detail` says why
    };

    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    Result Take(const std::filesystem::path& dir, std::string& detail);

private:
    int m_fd = -1;
};
} // namespace sq
