#pragma once
// A bot's reading of the road: what lies ahead of the character as bands of road space, each
// with what touching it is worth. The trigger volumes of a section, with the element each one
// belongs to and that element's kind, are listed once, when the section first comes into view;
// each step then only reads positions and the kinds' live state from that list.

#include "platform/math/Math.h"
#include "platform/scene/Ref.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sq
{
class Transform;
class TriggerVolume;
} // namespace sq

class Blob;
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
        // What was last read of the volume in its road frame, kept while the poses it came from
        // (the frame's, the volume's) and the volume's box stay the same.
        bool framed = false, placed = false, measured = false;
        uint32_t framePose = 0, volumePose = 0;
        sq::Matrix4x4 toLocal{1.0f};
        float aheadLocal = 0.0f;        // the volume's origin along the frame
        std::array<float, 4> corners{}; // across the frame least and greatest, along it the same
        sq::Vector3 center{0.0f}, size{0.0f};
    };
    struct SectionList
    {
        bool built = false;
        bool road = false;
        std::vector<Entry> entries;
    };

    SectionList& ListOf(Level& level, size_t index);
    static const sq::Matrix4x4& Read(Entry& entry, const sq::Transform& frame,
                                     const sq::TriggerVolume& volume);
    // The road-space extent of the entry's volume in a frame placed `lateral` across and `ahead`
    // along; false where the plain reading must decide.
    static bool ReadExtent(Entry& entry, const sq::TriggerVolume& volume, float lateral, float ahead,
                           float& x0, float& x1, float& z0, float& z1);
    bool Misjudges(const Element& e, const Entry& entry, const RoadJudge& judge) const;

    sq::Ref<Level> m_level; // the level the lists belong to
    std::vector<SectionList> m_sections;
    std::vector<sq::TriggerVolume*> m_scratch;
    // The blob's part volumes as of the world's tree number `m_blobTree`.
    sq::Ref<Blob> m_blob;
    uint64_t m_blobTree = 0;
    std::vector<sq::TriggerVolume*> m_blobParts;
};
