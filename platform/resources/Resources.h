#pragma once
// Packaged resources, loaded by path from the assets directory ("Levels/Level7", "Sounds/gem").
// Paths are confined to the assets directory. Templates and data assets are cached per world.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <typeindex>

namespace sq
{
class Template;
class World;

class Resources
{
public:
    Resources();
    ~Resources();

    // The process-wide assets directory: $SQ_ASSETS_DIR, else "assets" beside the executable's
    // parent folders, else the source tree's.
    static std::filesystem::path DefaultRoot();
    void SetRoot(const std::filesystem::path& root) { m_root = root; }
    const std::filesystem::path& Root() const { return m_root; }

    // The file of resource `path` with extension `ext` (".json"); empty when the path is not
    // a plain relative resource path or the file does not exist.
    std::filesystem::path Resolve(const std::string& path, const std::string& ext) const;
    bool Exists(const std::string& path, const std::string& ext) const { return !Resolve(path, ext).empty(); }
    std::optional<std::string> ReadText(const std::string& path, const std::string& ext) const;

    // A template by path, loaded and cached on first use; null after an error (logged once).
    const Template* LoadTemplate(World& world, const std::string& path);
    const Template* LoadScene(World& world, const std::string& name);
    // Loaded and kept by this world already (no file is looked at).
    bool HasTemplate(const std::string& path) const { return m_templates.count(path) != 0; }
    // A load of template `path` now would be refused for the chain it would join (it is being
    // loaded already, or the chain is as deep as it may go), with an error line.
    bool RefusesNested(const std::string& path) const;
    // A template from a file outside the assets (a level written by a tool); the templates it
    // names still come from the assets. Null with a one-line `error` naming the file; cached.
    const Template* LoadTemplateAt(World& world, const std::filesystem::path& file, std::string& error);

    // A data asset of type T: T::Read(const nlohmann::json&, T&, std::string& error) -> bool.
    // Null when missing or bad (logged); cached either way.
    template <class T> const T* LoadAsset(const std::string& path)
    {
        // The reader is built here, where T is known; the JSON itself is only touched in the .cpp.
        AssetReader read = [](const nlohmann::json& doc, std::string& error) -> std::shared_ptr<void>
        {
            auto asset = std::make_shared<T>();
            if (!T::Read(doc, *asset, error)) return nullptr;
            return asset;
        };
        return static_cast<const T*>(LoadAssetOf(std::type_index(typeid(T)), path, read));
    }
    // Parsed JSON of a resource, with a size cap and a nesting cap; errors are logged.
    std::optional<nlohmann::json> LoadJson(const std::string& path);
    // The same without a copy: a text parsed before in this process is not parsed again.
    std::shared_ptr<const nlohmann::json> LoadParsedJson(const std::string& path);
    // The same caps for any file named from outside (a level file, a file lint is given): none
    // with `error` saying why (not a regular file, too large, nested too deeply, invalid JSON).
    static std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file, std::string& error);
    static std::optional<nlohmann::json> ParseJson(const std::string& text, std::string& error);
    static constexpr int MAX_RESOURCE_DEPTH = 128;
    // Templates instancing templates instancing templates...: the deepest chain that loads.
    static constexpr size_t MAX_TEMPLATE_CHAIN = 32;
    void ClearCache();

private:
    using AssetReader = std::shared_ptr<void> (*)(const nlohmann::json& doc, std::string& error);
    const void* LoadAssetOf(std::type_index type, const std::string& path, AssetReader read);
    const Template* LoadTemplateFile(World& world, const std::string& path, bool sceneFile);
    std::shared_ptr<const nlohmann::json> ParsedJsonOf(const std::string& path, std::string text);
    // The error line a load of `path` now would be refused with for the chain it would join;
    // empty when the chain takes it.
    std::string ChainRefusal(const std::string& path) const;
    void ReportError(const std::string& path, const std::string& error);
    // The file resource `path` would be, without looking at the disk; empty when the path is not
    // a plain relative resource path.
    std::filesystem::path Named(const std::string& path, const std::string& ext) const;

    std::filesystem::path m_root;
    std::map<std::string, std::unique_ptr<Template>> m_templates;
    std::map<std::string, bool> m_failed;
    std::vector<std::string> m_loading; // for nested-template cycles
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> m_assets;
};
} // namespace sq
