#include "profile/RecordBackup.h"

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/core/SafeFile.h"
#include "platform/store/SettingsStore.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "profile/ShopSave.h"
#include "profile/UserData.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
constexpr const char* EXTENSION = ".json";

std::optional<std::string> ReadFile(const fs::path& path)
{
    std::string error;
    return sq::SafeFile::Read(path, sq::SafeFile::MAX_RESOURCE_BYTES, error);
}

// A copy the game can read in full: the one a player most needs when the newer ones are damaged.
bool ReadsInFull(const std::string& key, const fs::path& copy)
{
    std::optional<std::string> text = ReadFile(copy);
    if (!text) return false;
    std::vector<std::string> problems;
    if (key == Profile::SAVE_NAME) return UserData::Read(*text, &problems) && problems.empty();
    return ShopSave::Read(*text, &problems) && problems.empty();
}

std::string TimeStamp()
{
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// A copy's time stamp and its number within that second (1 for the first, which has none).
std::pair<std::string, int> Order(const std::string& key, const fs::path& copy)
{
    std::string stem = copy.filename().string();
    stem = stem.substr(key.size() + 1, stem.size() - key.size() - 1 - std::string_view(EXTENSION).size());
    const size_t dash = stem.find('-', stem.find('-') + 1);
    const int n = dash == std::string::npos ? 1 : std::atoi(stem.c_str() + dash + 1);
    return {stem.substr(0, dash), n};
}

// Written beside its final name and renamed, so a crash never leaves half a copy under that name.
bool WriteWhole(const fs::path& path, std::string_view text)
{
    fs::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), std::streamsize(text.size()));
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec) fs::remove(part, ec);
    return !ec;
}
} // namespace

std::vector<fs::path> RecordBackup::Copies(const fs::path& dataDir, const std::string& key)
{
    std::vector<fs::path> copies;
    std::error_code ec;
    if (dataDir.empty()) return copies;
    for (fs::directory_iterator it(dataDir / FOLDER, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && KeyOf(it->path()) == key) copies.push_back(it->path());
    // The time stamp sorts as text; copies made in the same second carry a growing number.
    std::sort(copies.begin(), copies.end(),
              [&](const fs::path& a, const fs::path& b) { return Order(key, a) < Order(key, b); });
    return copies;
}

std::string RecordBackup::KeyOf(const fs::path& copy)
{
    const std::string name = copy.filename().string();
    for (const char* key : {Profile::SAVE_NAME, ShopManager::SAVE_NAME})
    {
        const std::string prefix = std::string(key) + "-";
        if (name.size() > prefix.size() + std::string_view(EXTENSION).size() && name.starts_with(prefix) &&
            name.ends_with(EXTENSION))
            return key;
    }
    return {};
}

std::string RecordBackup::Keep(sq::SettingsStore* store, const fs::path& dataDir, const std::string& key,
                               std::string_view text)
{
    if (!dataDir.empty())
    {
        std::vector<fs::path> copies = Copies(dataDir, key);
        if (!copies.empty() && ReadFile(copies.back()) == text) return copies.back().string();
        std::error_code ec;
        fs::create_directories(dataDir / FOLDER, ec);
        const std::string stamp = TimeStamp();
        // Within one second the number grows past every copy made in it, removed or not yet.
        int n = 0;
        for (const fs::path& c : copies)
            if (auto [s, k] = Order(key, c); s == stamp) n = std::max(n, k);
        fs::path target = dataDir / FOLDER / (key + "-" + stamp + EXTENSION);
        for (++n; n > 1 && n < 100000; ++n)
        {
            target = dataDir / FOLDER / fmt::format("{}-{}-{}{}", key, stamp, n, EXTENSION);
            if (!fs::exists(target, ec)) break;
        }
        if (!ec && WriteWhole(target, text))
        {
            copies.push_back(target);
            Rotate(dataDir, key, copies);
            return target.string();
        }
    }
    if (store)
    {
        const std::string fallback = key + FALLBACK_SUFFIX;
        if (store->GetString(fallback) == text || store->SetString(fallback, text))
            return "the store key \"" + fallback + "\"";
    }
    return {};
}

void RecordBackup::Rotate(const fs::path& dataDir, const std::string& key, std::vector<fs::path>& copies)
{
    if (copies.size() <= KEEP) return;
    // The newest few stay, and so does the newest copy that reads in full even when it is older:
    // a string of damaged records (or restores of damaged files) never pushes out the last good one.
    const size_t firstKept = copies.size() - KEEP;
    size_t good = copies.size();
    for (size_t i = copies.size(); i-- > 0;)
        if (ReadsInFull(key, copies[i]))
        {
            good = i;
            break;
        }
    size_t removed = 0;
    std::error_code ec;
    std::vector<fs::path> kept;
    for (size_t i = 0; i < copies.size(); ++i)
    {
        if (i >= firstKept || i == good)
            kept.push_back(copies[i]);
        else if (fs::remove(copies[i], ec))
            ++removed;
    }
    copies = std::move(kept);
    if (removed > 0)
        sq::Log::Info(fmt::format("{}: removed {} older kept cop{} from '{}'; kept the newest {}{}", key,
                                  removed, removed == 1 ? "y" : "ies", (dataDir / FOLDER).string(), KEEP,
                                  good < firstKept ? " and the last one that reads in full" : ""));
}

std::string RecordBackup::Keep(const std::string& key, std::string_view text)
{
    return Keep(sq::Application::Store(), sq::Application::DataDir(), key, text);
}

void RecordBackup::KeepAndWarn(const std::string& key, std::string_view text, bool salvaged,
                               const std::vector<std::string>& problems, const std::string& error,
                               const char* instead)
{
    // A value that held nothing leaves nothing to keep.
    const std::string kept = text.empty() ? std::string() : Keep(key, text);
    std::string what;
    if (salvaged)
    {
        for (const std::string& p : problems)
            what += (what.empty() ? "" : "; ") + p;
        what += "; every other field was kept";
    }
    else
        what = fmt::format("unreadable record ({}); {}", error, instead);
    sq::Log::Warning(fmt::format("{}: {}; {}", key, what,
                                 text.empty()   ? "the stored value held no text"
                                 : kept.empty() ? "no copy of the stored text could be kept"
                                                : "the stored text is kept in " + kept));
}
