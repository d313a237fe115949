#pragma once
// JSONTestSuite's test_parsing inputs, for tests that feed every one of them to a reader. A file's
// name starts with 'y' when JSON must accept it, 'n' when JSON must reject it, 'i' when either is allowed.

#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

constexpr size_t JSON_CORPUS_FILES = 318;

struct CorpusFile
{
    std::string name;
    std::string text;
};

// Sorted by name, so that failures come in the same order every run.
inline std::vector<CorpusFile> JsonCorpus()
{
    std::vector<CorpusFile> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(SQ_SHARED_TESTDATA_DIR "/JSONTestSuite/test_parsing/"))
        files.push_back({entry.path().filename().string(), ReadFileBytes(entry.path())});
    std::sort(files.begin(), files.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
    return files;
}

// Deepest nesting of arrays and objects outside strings; only used to tell which accepted files
// a depth limit applies to.
inline int BracketDepth(const std::string& text)
{
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}
