#include "platform/resources/Resources.h"

#include "platform/core/ByContent.h"
#include "platform/core/Log.h"
#include "platform/core/SafeFile.h"
#include "platform/json/JsonTree.h"
#include "platform/json/QuickJson.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace sq
{
namespace fs = std::filesystem;

namespace
{
constexpr size_t MAX_RESOURCE_BYTES = SafeFile::MAX_RESOURCE_BYTES;

ByContent<nlohmann::json>& Parsed()
{
    return ByContent<nlohmann::json>::Process(size_t(64) << 20);
}

// The flat trees of template files; a text the flat reader refuses is kept as none, so that it
// goes the general way at once the next time.
ByContent<std::optional<JsonTree>>& Trees()
{
    return ByContent<std::optional<JsonTree>>::Process(size_t(64) << 20);
}

// What `root / rel` spells, for a relative `rel`, without building the parts of two paths.
std::string Joined(const fs::path& root, const std::string& rel)
{
    const std::string& r = root.native();
    if (r.empty()) return rel;
    return r.back() == '/' ? r + rel : r + '/' + rel;
}

fs::path ExecutableDir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return fs::path(buf).parent_path();
}
} // namespace

Resources::Resources() : m_root(DefaultRoot()) {}
Resources::~Resources() = default;

fs::path Resources::DefaultRoot()
{
    if (const char* env = std::getenv("SQ_ASSETS_DIR"); env && *env) return fs::path(env);
    // An installed game keeps its assets in <prefix>/share/squishlane beside <prefix>/bin; a copied
    // build keeps them beside it; a build tree uses the sources'.
    fs::path dir = ExecutableDir();
    for (int i = 0; i < 4 && !dir.empty(); ++i, dir = dir.parent_path())
        for (const fs::path& assets : {dir / "share" / "squishlane" / "assets", dir / "assets"})
        {
            std::error_code ec; // an unreadable folder on the way is no assets folder, not a crash
            if (fs::is_directory(assets, ec) && fs::exists(assets / "Scenes", ec)) return assets;
        }
#ifdef SQ_ASSETS_DIR
    return fs::path(SQ_ASSETS_DIR);
#else
    return fs::path("assets");
#endif
}

fs::path Resources::Resolve(const std::string& path, const std::string& ext) const
{
    fs::path full = Named(path, ext);
    std::error_code ec;
    if (full.empty() || !fs::is_regular_file(full, ec)) return {};
    return full;
}

fs::path Resources::Named(const std::string& path, const std::string& ext) const
{
    // Resource paths are plain relative names: no absolute paths, no "..", no NUL.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return {};
    // Split by hand: a path object's parts cost thousands of instructions, and every resource
    // load resolves its name.
    const std::string rel = path + ext;
    for (size_t start = 0; start <= rel.size();)
    {
        const size_t end = std::min(rel.find('/', start), rel.size());
        const std::string_view part(rel.data() + start, end - start);
        if (part == ".." || part == ".") return {};
        start = end + 1;
    }
    return fs::path(Joined(m_root, rel));
}

std::optional<std::string> Resources::ReadText(const std::string& path, const std::string& ext) const
{
    // Opened straight away: the read checks that it is a regular file itself, and only a failed
    // read asks whether there was a file at all (no file is no resource, and no error line).
    fs::path file = Named(path, ext);
    if (file.empty()) return std::nullopt;
    std::string error;
    std::optional<std::string> text = SafeFile::Read(file, MAX_RESOURCE_BYTES, error);
    std::error_code ec;
    if (!text && fs::is_regular_file(file, ec)) Log::Error(file.string() + ": cannot be loaded: " + error);
    return text;
}

std::optional<nlohmann::json> Resources::ParseJson(const std::string& text, std::string& error)
{
    // The shipped files all take the quick way; the general parser below decides the rest.
    if (nlohmann::json quick; QuickJson::Parse(text, MAX_RESOURCE_DEPTH, quick)) return quick;
    bool tooDeep = false;
    auto cb = [&](int d, nlohmann::json::parse_event_t ev, nlohmann::json&)
    {
        if ((ev == nlohmann::json::parse_event_t::object_start ||
             ev == nlohmann::json::parse_event_t::array_start) &&
            d > MAX_RESOURCE_DEPTH)
            tooDeep = true;
        return !tooDeep;
    };
    try
    {
        nlohmann::json doc = nlohmann::json::parse(text, cb, true, false);
        if (!tooDeep) return doc;
        error = "nested too deeply (more than " + std::to_string(MAX_RESOURCE_DEPTH) + " levels)";
    }
    catch (const nlohmann::json::exception& e)
    {
        error = std::string("invalid JSON: ") + e.what();
    }
    return std::nullopt;
}

std::optional<nlohmann::json> Resources::ReadJsonFile(const fs::path& file, std::string& error)
{
    std::optional<std::string> text = SafeFile::Read(file, MAX_RESOURCE_BYTES, error);
    if (!text) return std::nullopt;
    return ParseJson(*text, error);
}

std::optional<nlohmann::json> Resources::LoadJson(const std::string& path)
{
    std::shared_ptr<const nlohmann::json> doc = LoadParsedJson(path);
    if (!doc) return std::nullopt;
    return *doc;
}

std::shared_ptr<const nlohmann::json> Resources::LoadParsedJson(const std::string& path)
{
    auto text = ReadText(path, ".json");
    if (!text) return nullptr;
    return ParsedJsonOf(path, std::move(*text));
}

std::shared_ptr<const nlohmann::json> Resources::ParsedJsonOf(const std::string& path, std::string text)
{
    if (std::shared_ptr<const nlohmann::json> known = Parsed().Find(text)) return known;
    std::string error;
    std::optional<nlohmann::json> doc = ParseJson(text, error);
    if (!doc)
    {
        ReportError(path, (m_root / (path + ".json")).string() + ": " + error);
        return nullptr;
    }
    auto shared = std::make_shared<const nlohmann::json>(std::move(*doc));
    Parsed().Keep(std::move(text), shared);
    return shared;
}

void Resources::ReportError(const std::string& path, const std::string& error)
{
    Log::Error(error.empty() ? path + ": could not be loaded" : error);
}

const Template* Resources::LoadTemplate(World& world, const std::string& path)
{
    return LoadTemplateFile(world, path, false);
}

const Template* Resources::LoadScene(World& world, const std::string& name)
{
    return LoadTemplateFile(world, "Scenes/" + name, true);
}

std::string Resources::ChainRefusal(const std::string& path) const
{
    if (std::find(m_loading.begin(), m_loading.end(), path) != m_loading.end())
        return path + ": template includes itself";
    // Each template in a chain costs call depth: a chain of thousands must end in an error.
    if (m_loading.size() >= MAX_TEMPLATE_CHAIN)
        return path + ": templates nested more than " + std::to_string(MAX_TEMPLATE_CHAIN) + " deep";
    return {};
}

bool Resources::RefusesNested(const std::string& path) const
{
    if (m_templates.count(path) || m_failed.count(path)) return false;
    return !ChainRefusal(path).empty();
}

const Template* Resources::LoadTemplateFile(World& world, const std::string& path, bool sceneFile)
{
    if (auto it = m_templates.find(path); it != m_templates.end()) return it->second.get();
    if (m_failed.count(path)) return nullptr;
    if (std::string refusal = ChainRefusal(path); !refusal.empty())
    {
        Log::Error(refusal);
        return nullptr;
    }
    std::optional<std::string> text = ReadText(path, ".json");
    std::shared_ptr<const std::optional<JsonTree>> tree;
    bool known = false;
    if (text)
    {
        tree = Trees().Find(*text);
        known = tree != nullptr;
        if (!known)
            tree =
                std::make_shared<const std::optional<JsonTree>>(JsonTree::Parse(*text, MAX_RESOURCE_DEPTH));
    }
    const std::string file = Joined(m_root, path + ".json");
    std::unique_ptr<Template> tpl;
    m_loading.push_back(path);
    if (tree && *tree) tpl = TemplateLoader::TryLoad(world, path, file, **tree, sceneFile);
    m_loading.pop_back();
    std::string error;
    if (tpl)
    {
        if (!known) Trees().Keep(std::move(*text), tree);
    }
    else
    {
        if (text && !known) Trees().Keep(*text, tree);
        // The general way: the text the flat reader refused, or an error to name.
        std::shared_ptr<const nlohmann::json> doc = text ? ParsedJsonOf(path, std::move(*text)) : nullptr;
        if (!doc)
        {
            if (!Exists(path, ".json")) Log::Error(path + ": no such resource");
            m_failed[path] = true;
            return nullptr;
        }
        m_loading.push_back(path);
        tpl = TemplateLoader::Load(world, path, file, *doc, sceneFile, error);
        m_loading.pop_back();
    }
    if (!tpl)
    {
        Log::Error(error);
        m_failed[path] = true;
        return nullptr;
    }
    const Template* raw = tpl.get();
    m_templates[path] = std::move(tpl);
    return raw;
}

const Template* Resources::LoadTemplateAt(World& world, const fs::path& file, std::string& error)
{
    std::error_code ec;
    fs::path full = fs::absolute(file, ec);
    const std::string key = "file:" + full.string();
    if (auto it = m_templates.find(key); it != m_templates.end()) return it->second.get();
    std::string why;
    std::optional<nlohmann::json> parsed = ReadJsonFile(full, why);
    if (!parsed)
    {
        error = file.string() + ": " + why;
        return nullptr;
    }
    nlohmann::json& doc = *parsed;
    if (!doc.is_object())
    {
        error = file.string() + ": not a template (the document is not an object)";
        return nullptr;
    }
    auto tpl = TemplateLoader::Load(world, key, file.string(), doc, false, error);
    if (!tpl) return nullptr;
    const Template* raw = tpl.get();
    m_templates[key] = std::move(tpl);
    return raw;
}

const void* Resources::LoadAssetOf(std::type_index type, const std::string& path, AssetReader read)
{
    auto key = std::make_pair(type, path);
    auto it = m_assets.find(key);
    if (it != m_assets.end()) return it->second.get();
    std::shared_ptr<void> value;
    if (std::shared_ptr<const nlohmann::json> doc = LoadParsedJson(path))
    {
        std::string error;
        value = read(*doc, error);
        if (!value) ReportError(path, error);
    }
    m_assets[key] = value;
    return value.get();
}

void Resources::ClearCache()
{
    m_templates.clear();
    m_failed.clear();
    m_assets.clear();
}
} // namespace sq
