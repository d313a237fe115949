#pragma once
// Checks levels the way a designer needs before they ship: each level loads and builds, its
// sections can be travelled to the end, every growth pattern carries a growth pickup, every row of
// strength blocks is preceded by enough growth to pass it, and no two catalogue levels share one
// layout. The generator's pools are checked as well. One problem per line, naming the file, the
// object path and the field.

#include <map>
#include <string>
#include <vector>

namespace sq
{
class World;
class Template;
} // namespace sq

struct LintProblem
{
    std::string file;
    std::string object; // slash path from the level's root; empty for the file as a whole
    std::string field;  // empty when no single field is at fault
    std::string message;
    std::string Line() const;
};

class LevelLint
{
public:
    // The generator object's template, checked with the catalogue.
    static constexpr const char* GENERATOR = "Generator";

    explicit LevelLint(sq::World& world) : m_world(world) {}

    // A level resource ("Levels/Level7").
    void CheckLevelResource(const std::string& path);
    // A level file outside the assets (`--level-file`).
    void CheckLevelFile(const std::string& file);
    // Levels/Level1 .. Level<count>, every other level under Levels/, the generator, and the
    // layouts against each other. Uses the world's resources root.
    void CheckCatalogue(int count);
    // The generator's pools: present, and every growth pattern carries a pickup.
    void CheckGenerator(const std::string& path);

    const std::vector<LintProblem>& Problems() const { return m_problems; }
    int LevelsChecked() const { return m_levels; }

    // A level's layout as text: sections, their shapes and the kind and place of every element.
    // Two levels with the same text play the same.
    static std::string Fingerprint(const sq::Template& level, sq::World& world);

private:
    void CheckLevel(const sq::Template* tpl, const std::string& file, const std::string& loadError);
    void Add(const std::string& file, const std::string& object, const std::string& field,
             const std::string& message);

    sq::World& m_world;
    std::vector<LintProblem> m_problems;
    std::map<std::string, std::string> m_layouts; // fingerprint -> first file with it
    int m_levels = 0;
    std::string m_lastFingerprint; // of the level checked last, when it built
};
