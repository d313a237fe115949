#pragma once
// The landing platform the controller places in front of the character at the end of a run.

#include "platform/render/Renderers.h"
#include "platform/scene/Component.h"

class FinishStage : public sq::ComponentT<FinishStage>
{
public:
    static constexpr const char* TYPE = "FinishStage";
    sq::Ref<sq::Camera> finishCamera; // enabled halfway through the landing
    sq::Ref<sq::Text3D> xText;        // shows the finish multiplier

    void Fields(sq::FieldVisitor& v) override
    {
        v.Field("finishCamera", finishCamera);
        v.Field("xText", xText);
    }
    sq::Camera* FinishCamera() const { return finishCamera.Get(); }
    sq::Text3D* XText() const { return xText.Get(); }
};
