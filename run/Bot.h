#pragma once
// Plays headless runs: presses the start control and steers. "none" keeps the centre line.

#include <string>
#include <vector>

namespace sq
{
class World;
class InputState;
} // namespace sq

class Bot
{
public:
    explicit Bot(std::string kind) : m_kind(std::move(kind)) {}
    const std::string& Kind() const { return m_kind; }
    // The names `--bot` accepts.
    static std::vector<std::string> Kinds() { return {"none", "strong", "novice"}; }
    // Called before each frame with that frame's input.
    void Step(sq::World& world, sq::InputState& input);

private:
    std::string m_kind;
    long m_homeSeenFrame = -1;
    long m_resultSeenFrame = -1;
};
