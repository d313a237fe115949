/*
 * Runs coroutines for one world. An await stores the wait in the routine's promise and suspends
 * it; Start runs a routine to that first suspension and keeps an entry, and Run resumes entries
 * whose wait is over. Each entry owns its coroutine frame, and a null handle marks a dead entry,
 * which stays in the list until Run compacts it.
 */
#include "platform/routine/RoutineScheduler.h"

#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace sq
{
void Routine::promise_type::unhandled_exception()
{
    finished = true;
    error = std::current_exception();
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w)
{
    wait = WaitKind::GameTime;
    World* world = World::Current();
    // The deadline is absolute, fixed when the wait begins: WaitSeconds{5} awaited at game time 12
    // gives 17. Without a current world it counts from zero.
    until = (world ? world->time.time : 0.0) + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitRealSeconds w)
{
    wait = WaitKind::RealTime;
    World* world = World::Current();
    until = (world ? world->time.unscaledTime : 0.0) + w.seconds;
    return {};
}

RoutineScheduler::RoutineScheduler(World& world) : m_world(world)
{
    m_entries.reserve(64);
}

RoutineScheduler::~RoutineScheduler()
{
    Clear();
}

size_t RoutineScheduler::Count() const
{
    size_t n = 0;
    for (const Entry& e : m_entries)
        if (e.handle) ++n;
    return n;
}

void RoutineScheduler::Clear()
{
    for (Entry& e : m_entries)
        if (e.handle) e.handle.destroy();
    m_entries.clear();
}

void RoutineScheduler::Finish(Entry& e, Component* owner)
{
    // Copied out first, because destroying the frame destroys the promise holding it. The handle
    // is cleared before the report so that a rethrow leaves a dead entry, not a dangling one.
    std::exception_ptr error = e.handle.promise().error;
    e.handle.destroy();
    e.handle = {};
    if (error) m_world.ReportFault(owner, EngineCall::Routine, error);
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine)
{
    // On refusal the frame still belongs to the parameter, whose destructor frees it; Release
    // hands it over only past this check.
    if (!owner || !owner->Object() || !owner->Object()->ActiveInHierarchy() || !routine.Valid()) return {};
    Entry e{m_nextId++, Ref<Component>(owner), routine.Release(), false, m_world.time.frameCount};
    e.handle.resume();
    if (e.handle.promise().finished)
    {
        Finish(e, owner);
        return RoutineHandle(e.id);
    }
    m_entries.push_back(e);
    return RoutineHandle(e.id);
}

void RoutineScheduler::Stop(RoutineHandle handle)
{
    for (Entry& e : m_entries)
        if (e.id == handle.Id() && e.handle)
        {
            // A coroutine may only be destroyed while suspended, so the one now executing is
            // flagged and Run finishes it after resume returns.
            if (e.id == m_running)
                e.stopAfterResume = true;
            else
            {
                e.handle.destroy();
                e.handle = {};
            }
        }
}

void RoutineScheduler::StopOwnedBy(Component* owner)
{
    for (Entry& e : m_entries)
        if (e.handle && e.owner.RawUnchecked() == owner)
        {
            if (e.id == m_running)
                e.stopAfterResume = true;
            else
            {
                e.handle.destroy();
                e.handle = {};
            }
        }
}

bool RoutineScheduler::Ready(const Entry& e) const
{
    const Time& time = m_world.time;
    // A routine started or resumed in frame 10 is next considered in frame 11, even with a
    // zero-second wait.
    if (e.waitFrame >= time.frameCount) return false;
    auto& p = e.handle.promise();
    switch (p.wait)
    {
    case WaitKind::None:
    case WaitKind::Frame:
        return true;
    case WaitKind::GameTime:
        return time.time >= p.until;
    case WaitKind::RealTime:
        return time.unscaledTime >= p.until;
    case WaitKind::Request:
        return p.request && p.request->Done();
    }
    return false;
}

void RoutineScheduler::Run()
{
    // Fixed before the loop, so routines started by a resumed routine are left for a later Run.
    size_t n = m_entries.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (!m_entries[i].handle) continue;
        Component* owner = m_entries[i].owner.Get();
        if (!owner || !owner->Object() || !owner->Object()->ActiveInHierarchy())
        {
            m_entries[i].handle.destroy();
            m_entries[i].handle = {};
            continue;
        }
        if (!Ready(m_entries[i])) continue;
        m_running = m_entries[i].id;
        Routine::Handle h = m_entries[i].handle;
        h.resume();
        m_running = 0;
        // The vector may have grown during the resume; index again.
        Entry& e = m_entries[i];
        e.waitFrame = m_world.time.frameCount;
        if (h.promise().finished || e.stopAfterResume) Finish(e, e.owner.Get());
    }
    // Slides live entries down in order: live, dead, live becomes two entries with w = 2.
    size_t w = 0;
    for (size_t r = 0; r < m_entries.size(); ++r)
        if (m_entries[r].handle)
        {
            if (w != r) m_entries[w] = std::move(m_entries[r]);
            ++w;
        }
    m_entries.resize(w);
}
} // namespace sq
