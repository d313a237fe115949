#pragma once
// Keeps its scene object alive across scene loads.

#include "core/Singleton.h"

class DontDestroy : public Singleton<DontDestroy>
{
public:
    static constexpr const char* TYPE = "DontDestroy";
    void Awake() override;
};
