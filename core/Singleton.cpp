/*
 * Keeps a process-wide list of reset callbacks and runs them in the order added.
 */
#include "core/Singleton.h"

std::vector<void (*)()>& SingletonRegistry::Resets()
{
    static std::vector<void (*)()> resets;
    return resets;
}

void SingletonRegistry::Add(void (*reset)())
{
    Resets().push_back(reset);
}

void SingletonRegistry::ResetAll()
{
    for (auto reset : Resets())
        reset();
}
