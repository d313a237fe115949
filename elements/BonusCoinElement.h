#pragma once
// The finish multiplier shared by the bonus balloons of a finish section; the controller resets it
// at the start of every run and the finish stage shows it.

#include "platform/scene/PerWorld.h"

class BonusCoinElement
{
public:
    static inline const sq::PerWorld<int> XCount{1};
};
