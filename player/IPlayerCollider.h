#pragma once
// Marks the blob part that touched a track element; an element's contact handler receives it and
// casts it to the part type when it needs the part's kind or its blob. Polymorphic so that the
// cast can be checked.

class IPlayerCollider
{
public:
    virtual ~IPlayerCollider() = default;
};
