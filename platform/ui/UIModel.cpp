/*
 * Shows a model template inside the UI by instantiating it as a child of this object. OnEnable
 * builds the copy named by the model field, SetModel replaces it, and both put everything below
 * this object on the UI layer.
 */
#include "platform/ui/UIModel.h"

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "platform/ui/UIRect.h"

#include <cmath>

namespace sq
{
SQ_REGISTER_COMPONENT(UIModel)

void UIModel::Fields(FieldVisitor& v)
{
    v.Field("model", model);
    v.Field("spin", spin);
    v.Field("tilt", tilt);
    v.Field("fill", fill);
    v.Field("yaw", yaw);
}

void UIModel::Awake()
{
    UIRect::Require(*Object());
    // NaN fails this test too; 4 is kept, while 0 and 4.5 become 0.85.
    if (!(fill > 0.0f && fill <= 4.0f))
    {
        Log::Warning("UIModel on '" + Object()->Path() + "': fill " + std::to_string(fill) +
                     " is not in (0, 4]; using 0.85");
        fill = 0.85f;
    }
    if (!std::isfinite(spin)) spin = 0.0f;
}

void UIModel::OnEnable()
{
    // Showing the object again keeps the copy it already has.
    if (!model.empty() && m_shown != model) SetModel(model);
    KeepOnUiLayer();
}

void UIModel::SetModel(const std::string& path)
{
    if (m_instance) world().Destroy(m_instance.Get());
    m_instance.Reset();
    // Recorded before loading, so a missing template is not retried and warned about on each
    // enable.
    m_shown = path;
    if (path.empty()) return;
    const Template* tpl = world().resources().LoadTemplate(world(), path);
    if (!tpl)
    {
        Log::Warning("UIModel on '" + Object()->Path() + "': no model template \"" + path + "\"");
        return;
    }
    SceneObject* copy = tpl->Instantiate(world(), &transform());
    if (!copy) return;
    // Clears the placement stored in the template's root, so the copy sits exactly on this object.
    copy->transform.SetLocalPosition(Vector3{0.0f});
    copy->transform.SetLocalRotation(Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
    copy->transform.SetLocalScale(Vector3{1.0f});
    m_instance.Reset(copy);
    KeepOnUiLayer();
}

void UIModel::KeepOnUiLayer()
{
    for (Transform* c : transform().Children())
        c->Owner()->ForEachInTree([](SceneObject* o) { o->layer = UI_LAYER; });
}
} // namespace sq
