#pragma once
// Designer's notes on a pattern template: a name, how hard it reads and how often it should come.
// The game never reads them; the catalogue lint and the level tool do.

#include "platform/scene/Component.h"

#include <string>

class ElementInfo : public sq::ComponentT<ElementInfo>
{
public:
    static constexpr const char* TYPE = "ElementInfo";

    std::string id;
    float difficulty = 0.0f;
    float rate = 0.0f;

    void Fields(sq::FieldVisitor& v) override;
};
