/*
 * Sizes and places a canvas so that its units map onto screen pixels. Awake repairs bad scaling
 * values, and OnEnable and OnDisable register the canvas with the world's UI system. In layout,
 * SyncIn treats a canvas under another enabled canvas as a plain rectangle and sends a root one to
 * SyncRoot, which derives size, scale and position from the screen.
 */
#include "platform/ui/UICanvas.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cmath>

namespace sq
{
SQ_REGISTER_COMPONENT(UICanvas)

void UICanvas::Fields(FieldVisitor& v)
{
    UIRect::Fields(v);
    v.Field("referenceResolution", referenceResolution);
    v.Field("sortOrder", sortOrder);
    v.Field("scaleWithScreenSize", scaleWithScreenSize);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("screenMatchMode", screenMatchMode);
    v.Field("scaleFactor", scaleFactor);
}

void UICanvas::Awake()
{
    // Written as a negated test so that NaN, which fails every comparison, is replaced too.
    if (scaleWithScreenSize && !(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f))
    {
        Log::Warning("UICanvas on '" + Object()->Path() +
                     "': referenceResolution must be positive; using 1080x1920");
        referenceResolution = {1080.0f, 1920.0f};
    }
    // The enum can hold any int, so it is checked as a number: 3 falls back to 0.
    if (int m = static_cast<int>(screenMatchMode); m < 0 || m > static_cast<int>(UIScreenMatchMode::Shrink))
    {
        Log::Warning("UICanvas on '" + Object()->Path() + "': screenMatchMode " + std::to_string(m) +
                     " is not 0..2; using 0 (match width or height)");
        screenMatchMode = UIScreenMatchMode::MatchWidthOrHeight;
    }
    if (!scaleWithScreenSize && !(scaleFactor > 0.0f))
    {
        Log::Warning("UICanvas on '" + Object()->Path() + "': scaleFactor must be positive; using 1");
        scaleFactor = 1.0f;
    }
    // Runs last, so the base class starts from repaired values.
    UIRect::Awake();
}

void UICanvas::OnEnable()
{
    UISystem::Of(world()).AddCanvas(this);
}

void UICanvas::OnDisable()
{
    // Hiding a canvas must also work when the world has no UI system.
    if (UISystem* ui = world().FindSystem<UISystem>()) ui->RemoveCanvas(this);
}

float UICanvas::ScaleFactor() const
{
    if (!scaleWithScreenSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    // Checked here as well as in Awake because the fields are public and may change later; a zero
    // would divide by zero below.
    if (!(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f)) return 1.0f;
    Vector2 screen = UISystem::Of(world()).ScreenSize();
    if (!(screen.x > 0.0f && screen.y > 0.0f)) return 1.0f;
    // With a 1080x1920 reference on a 1080x2400 screen the ratios are 1 and 1.25, so Expand gives
    // 1, Shrink gives 1.25, and a match of 0.5 gives the square root of 1.25, about 1.118.
    if (screenMatchMode == UIScreenMatchMode::Expand)
        return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    if (screenMatchMode == UIScreenMatchMode::Shrink)
        return std::max(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    // Blending in log space keeps a 2x-wide, 0.5x-high screen at scale 1 for a match of 0.5.
    float logW = std::log2(screen.x / referenceResolution.x);
    float logH = std::log2(screen.y / referenceResolution.y);
    return std::exp2(Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
}

bool UICanvas::IsRootCanvas() const
{
    return Object() && RootOf(*Object()) == this;
}

UICanvas* UICanvas::RootOf(const SceneObject& object)
{
    UICanvas* root = nullptr;
    // Walks all the way up and keeps overwriting root, so the highest enabled canvas wins. A
    // disabled canvas is passed over, and is therefore never its own root.
    for (const Transform* t = &object.transform; t; t = t->Parent())
        if (UICanvas* c = t->Owner()->GetComponent<UICanvas>())
            if (c->Enabled()) root = c;
    return root;
}

Rect UICanvas::LocalRect() const
{
    if (!IsRootCanvas()) return UIRect::LocalRect();
    Vector2 size = UISystem::Of(world()).ScreenSize() / ScaleFactor();
    // Centred on the origin: a 1080x2400 screen at scale 1 gives x -540, y -1200 and the full
    // size.
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
}

void UICanvas::SyncIn(const Rect* parentRect)
{
    if (!IsRootCanvas())
    {
        UIRect::SyncIn(parentRect);
        return;
    }
    SyncRoot(UISystem::Of(world()).ScreenSize());
}

void UICanvas::SyncRoot(Vector2 screen)
{
    // Every input of ScaleFactor must be in this snapshot, or a change to it would not trigger a
    // new layout.
    RootSeen now{screen,
                 referenceResolution,
                 matchWidthOrHeight,
                 scaleFactor,
                 static_cast<int>(screenMatchMode),
                 scaleWithScreenSize};
    Transform& t = transform();
    // The common frame: nothing about the screen or the scaler changed and nobody moved the canvas.
    if (m_rootSynced && now == m_rootSeen && t.LocalScale() == m_rootScale) return;
    m_rootSeen = now;
    float s = ScaleFactor();
    Vector2 size = screen / s;
    SetLaidOut({-size.x * 0.5f, -size.y * 0.5f, size.x, size.y});
    Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0.0f};
    Vector3 parentScale{1.0f};
    if (Transform* p = t.Parent())
    {
        parentScale = p->LossyScale();
        if (parentScale.x == 0.0f || parentScale.y == 0.0f || parentScale.z == 0.0f)
            return; // a squashed parent cannot hold a screen-sized canvas; leave it as it is
    }
    // Divides out the parent's scale so that the world scale comes to s: with s 1.5 under a parent
    // scaled by 2, the local scale is 0.75.
    Vector3 scale = Vector3{s} / parentScale;
    // Each setter is called only on a real difference, so an unchanged transform is not written
    // again.
    if (t.LocalScale() != scale) t.SetLocalScale(scale);
    if (t.Rotation() != Quaternion{1.0f, 0.0f, 0.0f, 0.0f}) t.SetRotation(Quaternion{1.0f, 0.0f, 0.0f, 0.0f});
    if (t.Position() != centre) t.SetPosition(centre);
    // Read back from the transform so that the exact comparison at the top matches next time.
    m_rootScale = t.LocalScale();
    m_rootSynced = true;
}
} // namespace sq
