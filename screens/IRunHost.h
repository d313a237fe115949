#pragma once
// What the overlay screens need from the run below them: the Home screen starts it, the Result
// screen reads how it ended. The gameplay controller implements it and registers itself as the
// current host while it lives; with no run loaded the screens show their defaults.

#include "platform/scene/HostSlot.h"

class IRunHost : public sq::HostSlot<IRunHost>
{
public:
    virtual ~IRunHost() = default;

    // The Home screen's start control: leaves Init for Play once the level is ready.
    virtual void Play() = 0;
    // Gems earned in this run so far.
    virtual int GemsEarned() const = 0;
    // The number of the level being played (the catalogue's pick or the one asked for).
    virtual int LevelNumber() const = 0;
    // True once the run has been won (the finish reached or the Win state entered).
    virtual bool RunWon() const = 0;
};
