#pragma once
// Trigger detection, run once per physics step by the world.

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
        Bounds bounds;
    };
    struct Contact
    {
        uint64_t key;
        TriggerVolume* a;
        TriggerVolume* b;
    };
    bool Interacts(const TriggerVolume& a, const TriggerVolume& b) const;
    void Report(TriggerVolume* a, TriggerVolume* b);

    uint32_t m_matrix[LAYER_COUNT];
    uint32_t m_nextId = 1;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_dynamic; // indices into m_entries, rebuilt each step
    std::vector<uint64_t> m_previous;
    std::vector<uint64_t> m_current;
    std::vector<Contact> m_begun;
};
} // namespace sq
