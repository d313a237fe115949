#pragma once
// What the track elements ask of the run: the gem counter, the key display, the speed boost, the
// landing on the finish and the character they make jump. The gameplay controller implements it
// and registers itself as the current host while it lives; without a host, elements change only
// the blob and the profile.

#include "platform/scene/HostSlot.h"

class Character;

class IElementHost : public sq::HostSlot<IElementHost>
{
public:
    virtual ~IElementHost() = default;

    // Adds to the gems earned in this run.
    virtual void AddEarnedGem(int amount) = 0;
    // Pops the key bar after the profile's key count changed.
    virtual void ShowKeyAmount() = 0;
    // A temporary speed boost.
    virtual void SpeedUp() = 0;
    // Starts the landing on the finish stage; ignored once it has begun.
    virtual void Land() = 0;
    // True from the landing on.
    virtual bool Finished() const = 0;
    virtual Character* GetCharacter() const = 0;
};
