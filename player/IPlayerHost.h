#pragma once
// What the player's figure asks of the run it belongs to. The gameplay controller implements it
// and registers itself as the current host while it lives; outside a run there is none.

#include "platform/render/Material.h"
#include "platform/scene/HostSlot.h"

class IPlayerHost : public sq::HostSlot<IPlayerHost>
{
public:
    virtual ~IPlayerHost() = default;

    // The run is in its Play state: blob parts only hand contacts to elements then.
    virtual bool IsPlaying() const = 0;
    // Half-width of the road in units; steering stays inside it.
    virtual float RoadWidth() const = 0;
    // The level's current section is a flight section.
    virtual bool CurrentPartIsAirLine() const = 0;
    // The blob shrank below its smallest size.
    virtual void Lose() = 0;
    // Dresses the growth pickups and gates of the run in the skin's bubble look.
    virtual void SetBubbleElementMaterial(sq::MaterialPtr material) = 0;
};
