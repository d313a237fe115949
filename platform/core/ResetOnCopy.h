#pragma once
// A runtime field of a component: a copy of its owner starts it afresh instead of copying it.
// With the runtime fields wrapped, a component's defaulted copy constructor copies what was
// authored and resets what the running game found, and a field added later is copied unless it
// is declared runtime.
//
//   ResetOnCopy<float> m_speed{10.0f};                  // a number: every copy starts at 10
//   ResetOnCopy<std::vector<Ref<Part>>> parts;          // a class: every copy starts empty...
//   ResetOnCopy<std::unique_ptr<Machine>> machine{ResetOnCopyMade, [] { return Make(); }}; // ...or made
//
// A class-typed field is still that class (it derives from it), so it reads as before. Since a
// copy resets, read a field into a variable of its value type, not `auto` (which copies the
// wrapper and so reads the fresh value).

#include <functional>
#include <type_traits>
#include <utility>

namespace sq
{
struct ResetOnCopyMadeTag
{
};
inline constexpr ResetOnCopyMadeTag ResetOnCopyMade{};

template <class T, bool = std::is_class_v<T>> class ResetOnCopy;

template <class T> class ResetOnCopy<T, true> : public T
{
public:
    ResetOnCopy() = default;
    template <class F> ResetOnCopy(ResetOnCopyMadeTag, F make) : T(make()), m_make(std::move(make)) {}
    ResetOnCopy(const ResetOnCopy& o) : T(o.Fresh()), m_make(o.m_make) {}
    ResetOnCopy& operator=(const ResetOnCopy&)
    {
        T::operator=(Fresh());
        return *this;
    }
    // A move is the same field in a new place, not a copy: the value goes along.
    ResetOnCopy(ResetOnCopy&&) = default;
    ResetOnCopy& operator=(ResetOnCopy&&) = default;
    using T::operator=;

private:
    T Fresh() const { return m_make ? m_make() : T(); }

    std::function<T()> m_make; // empty: a default T
};

template <class T> class ResetOnCopy<T, false>
{
public:
    ResetOnCopy() = default;
    explicit ResetOnCopy(T initial) : m_value(initial), m_initial(initial) {}
    ResetOnCopy(const ResetOnCopy& o) : m_value(o.m_initial), m_initial(o.m_initial) {}
    ResetOnCopy& operator=(const ResetOnCopy&)
    {
        m_value = m_initial;
        return *this;
    }
    ResetOnCopy(ResetOnCopy&&) = default;
    ResetOnCopy& operator=(ResetOnCopy&&) = default;
    ResetOnCopy& operator=(T value)
    {
        m_value = value;
        return *this;
    }
    operator T() const { return m_value; }
    template <class U> ResetOnCopy& operator+=(const U& u)
    {
        m_value += u;
        return *this;
    }
    template <class U> ResetOnCopy& operator-=(const U& u)
    {
        m_value -= u;
        return *this;
    }

private:
    T m_value{};
    T m_initial{};
};
} // namespace sq
