#pragma once
// The one registered implementation of an interface in the current world. A lower layer declares
// the interface and derives it from HostSlot<Interface>; the higher layer that implements it sets
// itself as current while it lives, and the lower layer asks for the current one each time.

#include "platform/scene/PerWorld.h"

namespace sq
{
template <class Interface> class HostSlot
{
public:
    // The live host, or null.
    static Interface* Current() { return current; }
    // Called by the implementation when it is created.
    static void SetCurrent(Interface* host) { current = host; }
    // Called by the implementation when it is destroyed; a newer host stays registered.
    static void ClearCurrent(Interface* host)
    {
        if (current == host) current = nullptr;
    }

protected:
    HostSlot() = default;
    ~HostSlot() = default;

private:
    static inline const PerWorld<Interface*> current{nullptr};
};
} // namespace sq
