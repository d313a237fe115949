#pragma once
// A bot's reading of the road: what lies ahead of the character as bands of road space, each
// with what touching it is worth. The trigger volumes of a section, with the element each one
// belongs to and that element's kind, are listed once, when the section first comes into view;
// each step then only reads positions and the kinds' live state from that list.

#include "platform/scene/Ref.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sq
{
class TriggerVolume;
}

class Character;
class Element;
class Gameplay;
class Level;

// Something on the road ahead as a bot judges it: a stretch of road, a band across it, and what
// touching it is worth (negative: harmful).
struct RoadMark
{
    float nearAhead; // along the runner's forward axis
    float farAhead;
    float lateral; // centre of the band, from the runner's centre line
    float half;
    float weight;
    bool centreOnly; // only the blob's centre counts (strength blocks, balloon centres)
};

// How a bot sees the elements: everything, or as a new player does.
struct RoadJudge
{
    bool knowsStrengths = true;
    float balloonHalf = 0.4f;
    // Where a mover will be when the blob gets there, at this running speed.
    bool predictsMovers = false;
    float speed = 10.0f;
    // What one more growth pickup is worth: little to a whole blob that is already wide.
    float growthWeight = 2.5f;
    // Gates read the wrong way round, each with about this chance in a hundred, drawn per element
    // from `salt` so that the call holds for the whole run.
    uint32_t gateMisreadPercent = 0;
    uint32_t salt = 0;
};

// The kinds of element a bot tells apart; springs, kickers and groups are neither sought nor avoided.
enum class RoadKind : uint8_t
{
    Strength,
    Cubes,
    Patrol,
    Spin,
    Growth,
    Gem,
    Key,
    Gate,
    Balloon,
    SpeedPad,
    Harm,
};

class RoadAhead
{
public:
    RoadAhead();
    // What lies within `lookahead` in front of the character, as `judge` sees it.
    void Survey(Gameplay& game, float lookahead, const RoadJudge& judge, std::vector<RoadMark>& out);
    // How far the blob reaches to either side of its centre line now: its attached parts' volumes.
    float HalfWidth(const Character& c);

private:
    struct Entry
    {
        sq::Ref<sq::TriggerVolume> volume;
        sq::Ref<Element> element; // the element a contact with the volume goes to
        RoadKind kind;
        uint32_t pathLength; // of the element's object path, part of its misjudging dice
    };
    struct SectionList
    {
        bool built = false;
        bool road = false;
        std::vector<Entry> entries;
    };

    const SectionList& ListOf(Level& level, size_t index);
    bool Misjudges(const Element& e, const Entry& entry, const RoadJudge& judge) const;

    sq::Ref<Level> m_level; // the level the lists belong to
    std::vector<SectionList> m_sections;
    std::vector<sq::TriggerVolume*> m_scratch;
};
