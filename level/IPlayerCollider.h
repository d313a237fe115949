#pragma once
// Marks the blob part that touched a track element; an element's contact handler receives it and
// casts it to the part type when it needs the part's kind or its blob. Polymorphic so that the
// cast can be checked. It sits beside the element contract, which takes it, so that the contract
// names no type of the player above it; the blob parts implement it.

class IPlayerCollider
{
public:
    virtual ~IPlayerCollider() = default;
};
