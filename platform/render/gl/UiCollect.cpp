#include "platform/render/gl/UiCollect.h"

#include "platform/render/Font.h"
#include "platform/render/Picture.h"
#include "platform/render/gl/RenderAssets.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace sq
{
namespace
{
const Color MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};

// The run being filled: a change of texture or clip starts a new one.
struct RunBuilder
{
    UiLists& out;
    TextureRef texture;
    Rect clip;
    size_t first = 0;

    void Use(const TextureRef& next, const Rect& nextClip)
    {
        if (next == texture && nextClip == clip) return;
        Close();
        texture = next;
        clip = nextClip;
    }
    void Close()
    {
        if (out.vertices.size() > first)
            out.runs.push_back({texture, clip, first, out.vertices.size() - first});
        first = out.vertices.size();
    }
};

// The part of the screen the object may draw in: inside every scroll view's viewport above it.
Rect ClipOf(SceneObject& object, int width, int height)
{
    Rect clip{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    for (Transform* t = object.transform.Parent(); t; t = t->Parent())
        if (UIScrollView* view = t->Owner()->GetComponent<UIScrollView>())
        {
            UIRect* viewport = view->viewport ? view->viewport.Get() : t->Owner()->GetComponent<UIRect>();
            if (!viewport || viewport->Object() == &object) continue;
            Rect r = viewport->ScreenRect();
            float x0 = std::max(clip.x, r.x), y0 = std::max(clip.y, r.y);
            float x1 = std::min(clip.x + clip.width, r.x + r.width),
                  y1 = std::min(clip.y + clip.height, r.y + r.height);
            clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
    return clip;
}
} // namespace

void CollectUi(World& world, int width, int height, RenderAssets& assets, UiLists& out)
{
    out.width = width;
    out.height = height;
    out.vertices.clear();
    out.runs.clear();
    const auto& entries = UISystem::Of(world).DrawList();
    if (entries.empty()) return;

    RunBuilder run{out, {}, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}};
    std::vector<GlyphQuad> quads;
    std::vector<std::string_view> lines;
    auto quad = [&](const Matrix4x4& m, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                    float v1, const Color& c)
    {
        Vector3 p[4] = {TransformPoint(m, {x0, y0, 0}), TransformPoint(m, {x1, y0, 0}),
                        TransformPoint(m, {x1, y1, 0}), TransformPoint(m, {x0, y1, 0})};
        const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        for (int k : {0, 1, 2, 0, 2, 3})
            out.vertices.push_back({p[k].x, p[k].y, 0.0f, uv[k][0], uv[k][1], c.r, c.g, c.b, c.a});
    };

    for (const UISystem::Entry& e : entries)
    {
        if (!e.rect || e.alpha <= 0.0f) continue;
        SceneObject& object = *e.object;
        Rect clip = ClipOf(object, width, height);
        if (!clip.HasArea()) continue;
        const Rect& r = e.rect->LaidOutRect();
        const Matrix4x4& m = object.transform.LocalToWorld();
        // A control that cannot be used now reads as greyed out.
        UIButton* button = object.GetComponentInParent<UIButton>();
        bool dimmed = !e.interactable || (button && !button->interactable);

        for (const auto& component : object.Components())
        {
            if (auto* pic = dynamic_cast<UIPicture*>(component.get()))
            {
                if (!pic->IsActiveAndEnabled()) continue;
                Color c = pic->color;
                c.a *= e.alpha;
                if (dimmed) c = {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, c.a * 0.6f};
                TextureRef texture;
                if (!pic->sprite.empty())
                {
                    if (const Picture* picture = assets.PictureFor(world, pic->sprite))
                        texture = {TextureRef::Kind::Picture, picture};
                    else
                        c = MAGENTA;
                }
                if (c.a <= 0.0f) continue;
                run.Use(texture, clip);
                float fill = pic->FillAmount();
                if (fill <= 0.0f) continue;
                float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
                if (pic->fillMethod == UIFillMethod::Radial360 && fill < 1.0f)
                {
                    // A fan from the centre sweeping `fill` of a turn from the origin side.
                    const float start[4] = {-1.5707963f, 0.0f, 1.5707963f, 3.1415926f};
                    float a0 = start[std::clamp(pic->fillOrigin, 0, 3)];
                    float sweep = fill * 6.2831853f * (pic->fillClockwise ? -1.0f : 1.0f);
                    int steps = std::max(2, static_cast<int>(std::ceil(fill * 48.0f)));
                    Vector2 centre = r.Center();
                    float hx = r.width * 0.5f, hy = r.height * 0.5f;
                    auto rim = [&](float a)
                    {
                        // The square's edge in direction a: the fill covers the whole picture.
                        float cx = std::cos(a), cy = std::sin(a);
                        float k = 1.0f / std::max(std::fabs(cx), std::fabs(cy));
                        return Vector2{centre.x + cx * k * hx, centre.y + cy * k * hy};
                    };
                    for (int s = 0; s < steps; ++s)
                    {
                        Vector2 p0 = rim(a0 + sweep * s / steps), p1 = rim(a0 + sweep * (s + 1) / steps);
                        Vector2 pts[3] = {centre, p0, p1};
                        for (const Vector2& p : pts)
                        {
                            Vector3 w = TransformPoint(m, {p.x, p.y, 0});
                            float u = (p.x - x0) / std::max(r.width, 0.001f),
                                  v = 1.0f - (p.y - y0) / std::max(r.height, 0.001f);
                            out.vertices.push_back({w.x, w.y, 0.0f, u, v, c.r, c.g, c.b, c.a});
                        }
                    }
                    continue;
                }
                float u0 = 0.0f, u1 = 1.0f, v0 = 1.0f, v1 = 0.0f;
                if (fill < 1.0f && pic->fillMethod == UIFillMethod::Horizontal)
                {
                    if (pic->fillOrigin == 1)
                        x0 = x1 - r.width * fill, u0 = 1.0f - fill;
                    else
                        x1 = x0 + r.width * fill, u1 = fill;
                }
                else if (fill < 1.0f && pic->fillMethod == UIFillMethod::Vertical)
                {
                    if (pic->fillOrigin == 1)
                        y0 = y1 - r.height * fill, v0 = fill;
                    else
                        y1 = y0 + r.height * fill, v1 = 1.0f - fill;
                }
                quad(m, x0, y0, x1, y1, u0, v0, u1, v1, c);
            }
            else if (auto* text = dynamic_cast<UIText*>(component.get()))
            {
                if (!text->IsActiveAndEnabled() || text->text.empty()) continue;
                Color c = text->color;
                c.a *= e.alpha;
                if (dimmed) c.a *= 0.6f;
                if (c.a <= 0.0f) continue;
                const Font& font = assets.FontFor(world, text->font);
                run.Use({TextureRef::Kind::Font, &font}, clip);
                float size = static_cast<float>(text->fontSize);
                // Lines split at '\n'; the block is placed in the rectangle by the alignment.
                lines.clear();
                std::string_view all = text->text;
                for (size_t start = 0;;)
                {
                    size_t end = all.find('\n', start);
                    lines.push_back(all.substr(start, end == std::string_view::npos ? end : end - start));
                    if (end == std::string_view::npos) break;
                    start = end + 1;
                }
                float lineHeight = font.LineHeight(size);
                float blockHeight = font.Ascent(size) + font.Descent(size) + lineHeight * (lines.size() - 1);
                int align = static_cast<int>(text->alignment);
                int column = align % 3, row = align / 3;
                float top = row == 0   ? r.y + r.height
                            : row == 1 ? r.y + (r.height + blockHeight) * 0.5f
                                       : r.y + blockHeight;
                quads.clear();
                for (size_t i = 0; i < lines.size(); ++i)
                {
                    float w = font.Measure(lines[i], size);
                    float x = column == 0   ? r.x
                              : column == 1 ? r.x + (r.width - w) * 0.5f
                                            : r.x + r.width - w;
                    float baseline = top - font.Ascent(size) - lineHeight * i;
                    font.Layout(lines[i], size, x, baseline, quads);
                }
                for (const GlyphQuad& q : quads)
                    quad(m, q.x0, q.y0, q.x1, q.y1, q.u0, q.v1, q.u1, q.v0, c);
            }
        }
    }
    run.Close();
}
} // namespace sq
