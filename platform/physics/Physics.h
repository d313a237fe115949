#pragma once
// Trigger detection, run once per physics step by the world.
// A sweep and prune along z (the road runs along z, so boxes spread out along it): the volumes are
// kept sorted by their lowest z, re-sorted by insertion each step since they move little between
// steps, and swept once, so a step costs the volume count plus the pairs that overlap in z, not
// the product of moving and all volumes. Begins are reported in the order of an all-pairs search
// over the volumes in the order they were added, whatever order the sweep finds them in.

#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace sq
{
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
        Vector3 min, max; // world box this step
        float key;        // sort key: the lowest z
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
    std::vector<uint32_t> m_order; // indices into m_entries by lowest z
    bool m_orderStale = false;     // volumes came or went: sort afresh
    // Volumes the sweep has passed whose z range may still reach the next one.
    std::vector<uint32_t> m_openDynamic;
    std::vector<uint32_t> m_openStatic;
    std::vector<uint64_t> m_previous;
    std::vector<uint64_t> m_current;
    std::vector<Contact> m_begun;
};
} // namespace sq
