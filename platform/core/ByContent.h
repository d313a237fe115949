#pragma once
// What was made from a file's bytes, kept for the whole process by those bytes. Every world reads
// its files again, so a changed file or another assets folder is always seen; only bytes met before
// are not decoded again (a playtest builds a world per level from the same screens and pieces).
// Past `maxBytes` of keys it starts again empty, so tools and tests that write many folders of
// their own do not grow it without end.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sq
{
template <class T> class ByContent
{
public:
    explicit ByContent(size_t maxBytes) : m_maxBytes(maxBytes) {}

    std::shared_ptr<const T> Find(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_made.find(bytes);
        return it == m_made.end() ? nullptr : it->second;
    }
    // The bytes by value: a caller done with its copy moves it in.
    void Keep(std::string bytes, std::shared_ptr<const T> made)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bytes + bytes.size() > m_maxBytes)
        {
            m_made.clear();
            m_bytes = 0;
        }
        const size_t size = bytes.size();
        if (m_made.emplace(std::move(bytes), std::move(made)).second) m_bytes += size;
    }

    // One per kind for the process, never destroyed: freeing it all at exit would only cost the
    // process its last milliseconds.
    static ByContent& Process(size_t maxBytes)
    {
        static ByContent* kept = new ByContent(maxBytes);
        return *kept;
    }

private:
    size_t m_maxBytes;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const T>> m_made;
    size_t m_bytes = 0;
};
} // namespace sq
