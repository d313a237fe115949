#pragma once
// Handles that know when their target is gone. Scenes own objects and objects own components;
// everything else holds a Ref, which reads as null once the target has been destroyed.

#include "platform/core/Assert.h"
#include "platform/core/Recycled.h"

#include <cstdint>
#include <type_traits>

namespace sq
{
struct LifeBlock
{
    uint32_t refs = 0;
    bool alive = true;
    // Every object a hit spawns and every target first named by a handle makes one.
    static void* operator new(std::size_t size) { return recycled::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { recycled::Release(block, size); }
};

// Embedded in every scene object and component; hands out the shared life block.
class Lifetime
{
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) {} // a copy is a new life
    Lifetime& operator=(const Lifetime&) { return *this; }
    ~Lifetime() { Kill(); }

    LifeBlock* Block() const
    {
        if (!m_block) m_block = new LifeBlock();
        return m_block;
    }
    void Kill()
    {
        if (!m_block) return;
        m_block->alive = false;
        if (m_block->refs == 0) delete m_block;
        m_block = nullptr;
    }

private:
    mutable LifeBlock* m_block = nullptr;
};

template <class T> class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    Ref(const Ref& o) : m_ptr(o.m_ptr), m_block(o.m_block) { Acquire(); }
    // A move hands the count over, so a moved-from handle (a lambda's capture once std::function
    // has taken it) releases nothing.
    Ref(Ref&& o) noexcept : m_ptr(o.m_ptr), m_block(o.m_block)
    {
        o.m_ptr = nullptr;
        o.m_block = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : m_ptr(o.RawUnchecked()), m_block(o.BlockUnchecked())
    {
        Acquire();
    }
    Ref& operator=(const Ref& o)
    {
        if (this != &o)
        {
            Release();
            m_ptr = o.m_ptr;
            m_block = o.m_block;
            Acquire();
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept
    {
        if (this != &o)
        {
            Release();
            m_ptr = o.m_ptr;
            m_block = o.m_block;
            o.m_ptr = nullptr;
            o.m_block = nullptr;
        }
        return *this;
    }
    Ref& operator=(T* target)
    {
        Reset(target);
        return *this;
    }
    ~Ref() { Release(); }

    void Reset(T* target = nullptr)
    {
        Release();
        m_ptr = target;
        m_block = target ? target->LifeBlockOf() : nullptr;
        Acquire();
    }

    T* Get() const { return (m_block && m_block->alive) ? m_ptr : nullptr; }
    // Reaching through a handle is a promise that the target is alive; test it with `if (ref)`
    // or Get() where it may be gone.
    T* operator->() const
    {
        T* target = Get();
        SQ_ASSERT(target, "a null or destroyed Ref was dereferenced");
        return target;
    }
    T& operator*() const
    {
        T* target = Get();
        SQ_ASSERT(target, "a null or destroyed Ref was dereferenced");
        return *target;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

    T* RawUnchecked() const { return m_ptr; }
    LifeBlock* BlockUnchecked() const { return m_block; }

private:
    void Acquire()
    {
        if (m_block) ++m_block->refs;
    }
    // Every handle holds one count, so a block lives until the last handle naming it lets go. GCC 12
    // cannot relate the counts of two handles (two lambda captures of one Ref, say): after inlining
    // it reports the second release as reading the block the first one freed. It is silenced here
    // only, for that false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void Release()
    {
        if (m_block && --m_block->refs == 0 && !m_block->alive) delete m_block;
        m_block = nullptr;
        m_ptr = nullptr;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    T* m_ptr = nullptr;
    LifeBlock* m_block = nullptr;
};
} // namespace sq
