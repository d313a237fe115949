#pragma once
// The world's timed routines: started on an owner component, resumed between frames once their
// wait is over, and stopped with their owner's object (deactivation or destruction). A routine
// that throws is stopped; the world reports the fault.

#include "platform/routine/Routine.h"
#include "platform/scene/Ref.h"

#include <cstdint>
#include <vector>

namespace sq
{
class Component;
class World;

class RoutineScheduler
{
public:
    explicit RoutineScheduler(World& world);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait; the caller makes the world current.
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopOwnedBy(Component* owner);
    // Resumes every routine whose wait is over and that did not wait in this frame.
    void Run();
    // Routines still running (a strict rethrow may leave a finished entry until the next Run).
    size_t Count() const;
    void Clear();

private:
    struct Entry
    {
        uint64_t id;
        Ref<Component> owner;
        Routine::Handle handle;
        bool stopAfterResume;
        int64_t waitFrame; // nothing resumes in the frame it last ran
    };
    bool Ready(const Entry& e) const;
    // Destroys the frame; a captured exception goes to the world's fault report.
    void Finish(Entry& e, Component* owner);

    World& m_world;
    std::vector<Entry> m_entries;
    uint64_t m_nextId = 1;
    uint64_t m_running = 0;
};
} // namespace sq
