/*
 * Small scene behaviours driven by the component callbacks: some refresh a transform in Update,
 * one sets a camera flag once in Start. They share no state, and where a camera, marker or input
 * is absent the step is skipped.
 */
#include "screens/SmallWidgets.h"

#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/render/Renderers.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"

using namespace sq;

SQ_REGISTER_COMPONENT(BillboardObject)
SQ_REGISTER_COMPONENT(CustomCursor)
SQ_REGISTER_COMPONENT(EnableDepth)
SQ_REGISTER_COMPONENT(ColorBlock)
SQ_REGISTER_COMPONENT(ControlTutorial)

void BillboardObject::Update()
{
    // Copying the rotation, rather than aiming at the camera's position, keeps the object parallel
    // to the view plane.
    if (Camera* main = Camera::Main()) transform().SetRotation(main->transform().Rotation());
}

void CustomCursor::Fields(FieldVisitor& v)
{
    v.Field("customCursor", customCursor);
}

void CustomCursor::Awake()
{
    if (customCursor) customCursor->SetActive(false);
}

void CustomCursor::Update()
{
    InputState* input = Application::Input();
    if (!customCursor || !input) return;
    // Only x and y come from the pointer; the marker's own z is written back, so it keeps its
    // depth.
    const Vector2 p = input->PointerPixels();
    // UI world space is screen pixels with y up, as the input reports them.
    customCursor->transform.SetPosition({p.x, p.y, customCursor->transform.Position().z});
}

void EnableDepth::Start()
{
    cam = Object()->GetComponent<Camera>();
    if (cam) cam->depthTexture = true;
}
