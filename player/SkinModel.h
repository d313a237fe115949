#pragma once
// Sits on the root of a skin's model template ("Skins/<id>"): the skin's main tint, which colours
// the blob's hit effects, and the object shown while the blob is a bare bubble.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

class SkinModel : public sq::ComponentT<SkinModel>
{
public:
    static constexpr const char* TYPE = "SkinModel";

    sq::Color mainColor{0.0f, 0.0f, 0.0f, 1.0f};
    sq::Ref<sq::SceneObject> bubble;

    void Fields(sq::FieldVisitor& v) override;
};
