#pragma once
// Trigger detection, run once per physics step by the world.
// A sweep and prune along z (the road runs along z, so boxes spread out along it): the volumes are
// kept sorted by their lowest z, re-sorted by insertion each step since they move little between
// steps, and each dynamic volume looks only at the neighbours whose z range can reach its own, so
// a step costs the volume count plus the pairs that overlap in z, not the product of moving and
// all volumes. Boxes that have not moved keep the box of the last step. Begins are reported in the order of
// an all-pairs search over the volumes in the order they were added, whatever order the sweep finds them in.

#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace sq
{
class Transform;
class TriggerVolume;

class Physics
{
public:
    static constexpr int LAYER_COUNT = 32;

    Physics();
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    void Add(TriggerVolume* v);
    void Remove(TriggerVolume* v);
    size_t VolumeCount() const { return m_entries.size(); }

    // Finds overlapping pairs and reports those that were not touching at the previous step.
    void Step();

private:
    struct Entry
    {
        TriggerVolume* volume;
        const Transform* transform; // the volume's object's
        Vector3 min, max;           // world box this step
        // What the box was made from: an unmoved volume keeps its box.
        uint32_t poseVersion;
        Vector3 center, size;
        bool known;
        bool dynamic;
        bool untouchable;
    };
    struct Contact
    {
        uint64_t order; // entry indices (first, second): the all-pairs search's order
        uint64_t key;
        TriggerVolume* a;
        TriggerVolume* b;
    };
    bool Interacts(const TriggerVolume& a, const TriggerVolume& b) const;
    void Consider(uint32_t i, uint32_t j);
    void Report(TriggerVolume* a, TriggerVolume* b);

    uint32_t m_matrix[LAYER_COUNT];
    uint32_t m_nextId = 1;
    std::vector<Entry> m_entries;
    struct Sorted
    {
        float key;      // the entry's lowest z, kept here so that sorting and sweeping read one array
        uint32_t entry; // index into m_entries
        bool dynamic;
    };
    std::vector<Sorted> m_order; // by lowest z
    std::vector<uint64_t> m_previous;
    std::vector<uint64_t> m_current;
    std::vector<Contact> m_begun;
};
} // namespace sq
