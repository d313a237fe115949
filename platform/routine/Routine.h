#pragma once
// Timed routines as C++20 coroutines. A routine runs on its owner's object until its first wait,
// then the world resumes it between frames when the wait is over:
//   co_await WaitSeconds{5};       game time (scaled)
//   co_await WaitRealSeconds{1};   unscaled time
//   co_await WaitFrame{};          the next frame
//   co_await request;              a PendingRequest completed by someone else (e.g. a network reply)
// A routine dies with its owner's object (deactivation or destruction) or when stopped.

#include "platform/core/Recycled.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace sq
{
struct WaitSeconds
{
    float seconds;
};
struct WaitRealSeconds
{
    float seconds;
};
struct WaitFrame
{
};

// Completed from the main thread by whoever owns the work; routines waiting on it resume next frame.
class PendingRequest
{
public:
    bool Done() const { return m_state->done; }
    void Complete() { m_state->done = true; }

private:
    struct State
    {
        bool done = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

enum class WaitKind : uint8_t
{
    None,
    GameTime,
    RealTime,
    Frame,
    Request
};

class Routine
{
public:
    struct promise_type
    {
        WaitKind wait = WaitKind::None;
        double until = 0.0;                    // game or real time at which the wait ends
        std::optional<PendingRequest> request; // only while waiting for one
        bool finished = false;
        std::exception_ptr error; // what the routine threw, if it did

        // Frames come and go with every timed call (a hit's delayed despawn): reuse them.
        static void* operator new(std::size_t size) { return recycled::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept
        {
            recycled::Release(frame, size);
        }

        Routine get_return_object()
        {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept
        {
            finished = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(WaitRealSeconds w);
        std::suspend_always await_transform(WaitFrame)
        {
            wait = WaitKind::Frame;
            return {};
        }
        std::suspend_always await_transform(PendingRequest r)
        {
            wait = WaitKind::Request;
            request = std::move(r);
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o)
        {
            Destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Destroy(); }

    Handle Release() { return std::exchange(m_handle, {}); }
    bool Valid() const { return static_cast<bool>(m_handle); }

private:
    void Destroy()
    {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// Identifies a started routine so it can be stopped; harmless after the routine ended.
class RoutineHandle
{
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : m_id(id) {}
    uint64_t Id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }

private:
    uint64_t m_id = 0;
};
} // namespace sq
