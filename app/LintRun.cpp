// `squishlane lint [PATH...]`: loads level, pattern, section and element templates and reports
// authored values the game cannot use, one line per problem naming the file, the object path and
// the field. Sub-templates are found under the assets folder the file sits in (the folder that
// holds "GameConst.json"), else under the packaged assets.

#include "app/Runners.h"
#include "elements/FlightSections.h"
#include "elements/GateElement.h"
#include "level/Element.h"
#include "level/GroupElement.h"
#include "level/LevelPart.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/core/SafeFile.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"
#include "run/LevelContent.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using namespace sq;

namespace
{
fs::path AssetsRootOf(const fs::path& p)
{
    for (fs::path d = fs::absolute(p).parent_path(); !d.empty(); d = d.parent_path())
    {
        if (fs::exists(d / "GameConst.json")) return d;
        if (d == d.root_path()) break;
    }
    return Resources::DefaultRoot();
}

bool LooksLikeTemplate(const nlohmann::json& doc)
{
    if (!doc.is_object() || doc.contains("objects")) return false;
    return doc.contains("components") || doc.contains("children") || doc.contains("template");
}

std::string RelativePath(const SceneObject& o, const SceneObject& root)
{
    std::string path = o.name;
    for (const Transform* t = o.transform.Parent(); t && t->Owner() != root.transform.Parent()->Owner();
         t = t->Parent())
        path = t->Owner()->name + "/" + path;
    return path;
}

void LintInstance(SceneObject& root, const std::string& file, std::vector<std::string>& out)
{
    auto report = [&](const SceneObject& o, const std::string& what)
    { out.push_back(file + ": " + RelativePath(o, root) + ": " + what); };

    std::vector<LevelPart*> parts;
    root.GetComponentsInChildren(parts, true);
    for (LevelPart* part : parts)
    {
        if (auto* road = dynamic_cast<RoadCreator::GroupPath*>(part)) road->CalculateEvenlySpacedPoints();
        std::string problem;
        if (!part->Validate(problem)) report(*part->Object(), std::string(part->TypeName()) + ": " + problem);
        if (auto* finish = dynamic_cast<FinishLine*>(part))
        {
            std::vector<GateElement*> gates;
            finish->Object()->GetComponentsInChildren(gates, true);
            if (static_cast<int>(gates.size()) < FinishLine::MIN_GATES)
                report(*part->Object(), "FinishLine.elements: " + std::to_string(gates.size()) +
                                            " gates; it needs " + std::to_string(FinishLine::MIN_GATES));
        }
        if (auto* bonus = dynamic_cast<FinishLinePlus*>(part))
        {
            std::vector<std::string> problems;
            bonus->LintLayout(problems);
            for (const std::string& p : problems)
                report(*part->Object(), "FinishLinePlus." + p);
        }
    }
    std::vector<Element*> elements;
    root.GetComponentsInChildren(elements, true);
    for (Element* e : elements)
        e->UpdatePosition(); // links groups and sections; nothing is built, so nothing moves
    for (Element* e : elements)
    {
        std::vector<AuthoredProblem> problems;
        e->LintAuthored(problems);
        for (const AuthoredProblem& p : problems)
            report(*e->Object(), std::string(e->TypeName()) + "." + p.field + ": " + p.message);
        auto* road = e->Object()->GetComponentInParent<RoadCreator::GroupPath>();
        if (road && road->Length() > 0.0f && e->Position() > road->Length())
            report(*e->Object(), std::string(e->TypeName()) + ".position: " + std::to_string(e->Position()) +
                                     " lies past the end of section \"" + road->Object()->name +
                                     "\" (length " + std::to_string(road->Length()) + ")");
    }
}

// The ".json" files under a folder; what cannot be walked or read is a problem line, never a stop.
void CollectFiles(const fs::path& folder, std::vector<fs::path>& files, std::vector<std::string>& problems)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    if (ec) problems.push_back(folder.string() + ": cannot be read (" + ec.message() + ")");
    for (; !ec && it != end;)
    {
        const fs::path path = it->path();
        std::error_code kind;
        const fs::file_status status = it->symlink_status(kind);
        if (path.extension() == ".json" && !fs::is_directory(status))
        {
            // A link is read for what it points to; a pipe, a device or a link loop is refused.
            if (std::string refusal = SafeFile::Refusal(path); refusal.empty())
                files.push_back(path);
            else
                problems.push_back(path.string() + ": " + refusal);
        }
        it.increment(ec);
        if (ec)
        {
            // An unreadable folder: said once, and the walk goes on past it.
            problems.push_back(path.string() + ": cannot be read (" + ec.message() + ")");
            ec.clear();
            if (it != end) it.disable_recursion_pending();
            it.increment(ec);
            if (ec) break;
        }
    }
}

int LintPaths(const std::vector<std::string>& paths)
{
    Log::SetEnabled(false);
    std::vector<fs::path> files;
    std::vector<std::string> problems;
    std::vector<std::string> inputs = paths;
    if (inputs.empty()) inputs.push_back(Resources::DefaultRoot().string());
    for (const std::string& p : inputs)
    {
        std::error_code ec;
        if (fs::is_directory(p, ec))
            CollectFiles(p, files, problems);
        else if (std::string refusal = SafeFile::Refusal(p); refusal.empty())
            files.push_back(p);
        else
            problems.push_back(p + ": " + refusal);
    }
    std::sort(files.begin(), files.end());
    int checked = 0;
    for (const fs::path& file : files)
    {
        std::string why;
        std::optional<nlohmann::json> parsed = Resources::ReadJsonFile(file, why);
        if (!parsed)
        {
            problems.push_back(file.string() + ": " + why);
            continue;
        }
        const nlohmann::json& doc = *parsed;
        if (!LooksLikeTemplate(doc)) continue;
        ++checked;
        const fs::path root = AssetsRootOf(file);
        World world;
        world.MakeCurrent();
        world.CreateScene("Lint");
        world.resources().SetRoot(root);
        std::error_code ec;
        fs::path rel = fs::relative(fs::absolute(file), root, ec);
        std::string resource = (ec || rel.empty() || *rel.begin() == "..")
                                   ? file.stem().string()
                                   : (rel.parent_path() / rel.stem()).generic_string();
        std::string error;
        std::unique_ptr<Template> tpl =
            TemplateLoader::Load(world, resource, file.string(), doc, false, error);
        if (!tpl)
        {
            problems.push_back(error);
            continue;
        }
        // Level content holding what no level may is reported, never made: its parts would run.
        if (const SceneObject* proto = tpl->Prototype(); proto && LevelContent::IsLevelContent(*proto))
            if (std::string refusal = LevelContent::Refusal(*proto); !refusal.empty())
            {
                problems.push_back(file.string() + ": " + refusal);
                continue;
            }
        SceneObject* holder = world.CreateObject("Lint");
        SceneObject* instance = tpl->Instantiate(world, &holder->transform);
        if (instance) LintInstance(*instance, file.string(), problems);
    }
    // The levels as a whole: each builds, its growth comes before its strength blocks, the
    // catalogue's layouts differ, and the generator's pools can make a level.
    int levels = 0;
    for (const std::string& p : LintLevels(inputs, levels))
        problems.push_back(p);
    // Problems quote names and values from the files: one clean line each.
    for (const std::string& p : problems)
        std::cout << LogText::Clean(p) << "\n";
    if (!problems.empty()) return 1;
    std::cout << "lint: " << checked << " templates and " << levels << " levels, no problems\n";
    return 0;
}
} // namespace

int RunLint(const std::vector<std::string>& paths)
{
    // Whatever the files hold, lint ends with a line and a status, never an abort.
    try
    {
        return LintPaths(paths);
    }
    catch (const std::exception& e)
    {
        std::cout << "lint: stopped: " << LogText::Clean(e.what()) << "\n";
    }
    catch (...)
    {
        std::cout << "lint: stopped on an unexpected error\n";
    }
    return 1;
}
