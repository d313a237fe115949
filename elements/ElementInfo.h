#pragma once
// Authoring metadata on a pattern template: which pattern it is, how hard and how often drawn.

#include "platform/scene/Component.h"

#include <string>

class ElementInfo : public sq::ComponentT<ElementInfo>
{
public:
    static constexpr const char* TYPE = "ElementInfo";
    std::string id;
    float difficulty = 0.0f;
    float rate = 1.0f;

    void Fields(sq::FieldVisitor& v) override
    {
        v.Field("id", id);
        v.Field("difficulty", difficulty);
        v.Field("rate", rate);
    }
};
