#pragma once
// A fresh, empty directory of its own for each use, removed when the helper goes, whether the test
// passed, failed or stopped at an ASSERT. The name carries the test's name, so a directory left by
// a crashed test says whose it was.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

class ScratchDir
{
public:
    ScratchDir()
    {
        std::string name = "sq";
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("-") + info->test_suite_name() + "." + info->name();
        for (char& c : name)
            if (c == '/' || c == ' ') c = '_';
        // Room for the unique suffix within one path component.
        if (name.size() > 120) name.resize(120);
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / (name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("ScratchDir: cannot create " + pattern);
        m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}
