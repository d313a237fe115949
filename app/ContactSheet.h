#pragma once
// One picture of many: the level screenshots side by side, each shrunk and labelled, so a whole
// walk through the levels can be judged at a glance.

#include <filesystem>
#include <string>
#include <vector>

struct SheetEntry
{
    std::filesystem::path picture;
    std::string label; // printed under the thumbnail
};

// Thumbnails `thumbWidth` pixels wide in rows of up to `columns`, in order. A picture that cannot
// be read gets a grey tile (named in `error`, the sheet is still written). False with `error` when
// the sheet itself cannot be written or there is nothing to show.
bool WriteContactSheet(const std::vector<SheetEntry>& entries, const std::filesystem::path& out,
                       std::string& error, int thumbWidth = 320, int columns = 5);
