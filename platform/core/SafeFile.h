#pragma once
// Reading a file named from outside (a command-line argument, a file found in a folder) without
// being stopped by it: only a regular file of at most `maxBytes` is read. A folder, a pipe, a
// device, a socket, a link loop or an unreadable file is refused with a short reason, and opening
// never waits (a pipe with no writer cannot hold the caller).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace sq
{
class SafeFile
{
public:
    // The size cap of the game's own resource files.
    static constexpr size_t MAX_RESOURCE_BYTES = 16u << 20;

    // The whole file; none with `error` set to why not ("a folder, not a file", "larger than ...").
    static std::optional<std::string> Read(const std::filesystem::path& path, size_t maxBytes,
                                           std::string& error);
    // Why `path` cannot be read as a regular file; empty when it can (nothing is read).
    static std::string Refusal(const std::filesystem::path& path);
};
} // namespace sq
