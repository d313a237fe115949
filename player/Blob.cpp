/*
 * Runs the player's body: a set of parts that can be lost and regrown, and a size that grows and
 * shrinks. Init dresses the blob in the current skin, fills the effect pool and pairs each muscle
 * with its renderer. After that, the Increase and Decrease calls change parts through Connect and
 * Disconnect and the size through ResizeTo. UpdateAnimation derives the gait and the bubble from
 * the parts still alive, so it has to run after a part changes. ReportChange writes the result to
 * the trace, and a size below MIN_SIZE ends the run through the player host.
 */
#include "player/Blob.h"

#include "core/CoolPool.h"
#include "core/GameConst.h"
#include "level/IPlayerCollider.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "platform/tween/Tweens.h"
#include "player/BlobMuscle.h"
#include "player/BlobRenderer.h"
#include "player/IPlayerHost.h"
#include "player/SkinModel.h"
#include "profile/ShopManager.h"
#include "services/Taptic.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

using namespace sq;

SQ_REGISTER_COMPONENT(Blob)

namespace
{
// The rotation that turns `from` onto `to` by the shortest arc.
Quaternion FromToRotation(const Vector3& from, const Vector3& to)
{
    Vector3 a = Normalize(from);
    Vector3 b = Normalize(to);
    float d = Dot(a, b);
    // Nearly parallel vectors need no turn.
    if (d >= 1.0f - 1e-6f) return QuatIdentity();
    if (d <= -1.0f + 1e-6f)
    {
        // Opposite: any axis square to `from` will do.
        Vector3 axis = Cross(VEC3_RIGHT, a);
        // If `from` lies along the right axis, the first cross product is almost zero and cannot
        // be normalised, so the up axis is used instead.
        if (Length(axis) < 1e-4f) axis = Cross(VEC3_UP, a);
        return AngleAxis(180.0f, Normalize(axis));
    }
    // Uses the half-angle form: (1 + cos, cross product), once normalised, is the rotation,
    // without any trigonometry. Up onto right gives d = 0 and c = (0, 0, -1), so (1, 0, 0, -1)
    // normalises to a quarter turn about -z. The sum 1 + d nears zero for opposite vectors, which
    // is why they are handled above.
    Vector3 c = Cross(a, b);
    return Normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

// The float as the shortest decimal that reads back to it, so the trace shows 0.9, not 0.8999999761.
double ShortestDecimal(float v)
{
    // to_chars writes no terminator, so one is added for strtod. The shortest form of a float
    // takes about 15 characters at most, which leaves room for it.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

int PoolSize(std::string_view tag)
{
    // The tags are compared by content, since one side is a string_view. The grow and shrink
    // animations take the general size at the end.
    if (tag == Blob::SPLAT_FX_TAG) return Blob::SPLAT_POOL_SIZE;
    if (tag == Blob::EXPLODE_FX_TAG) return Blob::EXPLODE_POOL_SIZE;
    return Blob::FX_POOL_SIZE;
}

// Returns null after logging, for an unset path as well as for a template that fails to load.
// Callers go on without that effect, so a bad path costs a visual and not the run.
const SceneObject* EffectTemplate(World& world, const std::string& path, const char* field)
{
    if (path.empty())
    {
        Log::Error(std::string("Blob: no ") + field + " template set");
        return nullptr;
    }
    const Template* tpl = world.resources().LoadTemplate(world, path);
    if (!tpl || !tpl->Prototype())
    {
        Log::Error(std::string("Blob: ") + field + " template \"" + path + "\" not found");
        return nullptr;
    }
    return tpl->Prototype();
}
} // namespace

void Blob::Fields(FieldVisitor& v)
{
    // The four effect fields hold template paths that SetUpEffects loads; growSize is the step by
    // which a pickup grows the blob and a hit shrinks the bubble.
    v.Field("explodeFX", explodeFX);
    v.Field("splatFX", splatFX);
    v.Field("increaseAnimation", increaseAnimation);
    v.Field("decreaseAnimation", decreaseAnimation);
    v.Field("growSize", growSize);
}

void Blob::Init()
{
    // The parts' contacts read the element layers from it: loaded now, not in the first hit.
    GameConst::Data();
    // The order is needed: the effects take their colour and material from the skin chosen first,
    // and the parts are gathered once the worn model is in place. The report comes last, when the
    // parts can be counted.
    SetUpSkin();
    SetUpEffects();
    CollectParts();
    ReportChange();
}

void Blob::SetUpSkin()
{
    ShopManager* shop = ShopManager::Instance();
    // Without a shop the default skin is worn, and the template lookup below is skipped.
    std::string skin = shop ? shop->CurrentSkin() : std::string(ShopManager::DEFAULT_SKIN);
    std::string worn = ShopManager::DEFAULT_SKIN;
    ::SkinModel* defaultModel = Object()->GetComponentInChildren<::SkinModel>();
    m_skinModel = defaultModel;
    if (skin != ShopManager::DEFAULT_SKIN && shop)
    {
        const Template* tpl = shop->GetSkinModel(skin);
        if (tpl && tpl->Prototype())
        {
            if (defaultModel) defaultModel->Object()->SetActive(false);
            SceneObject* model = tpl->Instantiate(world(), &transform());
            m_skinModel = model->GetComponentInChildren<::SkinModel>();
            if (!m_skinModel) Log::Error("Blob: skin \"" + skin + "\" has no SkinModel");
            // Changed only when the skin's template was found, so the trace names what is really
            // worn and not what was asked for.
            worn = skin;
        }
        else
        {
            // The built-in model stays on: better the default look than none.
            Log::Warning("Blob: skin \"" + skin + "\" not found, wearing the default model");
        }
    }

    // The run says which skin it wears, so a shop visit can be followed into the next run.
    if (Trace::Get().Active()) Trace::Get().Emit("skin", OrderedJson{{"id", worn}});
    // A model without a SkinModel leaves this reference empty, and the code that uses the bubble
    // checks for that.
    bubbleModel = m_skinModel ? m_skinModel->bubble : Ref<SceneObject>();
    m_animator = Object()->GetComponentInChildren<sq::Animator>();
}

void Blob::SetUpEffects()
{
    World& w = world();
    const SceneObject* explode = EffectTemplate(w, explodeFX, "explodeFX");
    const SceneObject* splat = EffectTemplate(w, splatFX, "splatFX");
    const SceneObject* increase = EffectTemplate(w, increaseAnimation, "increaseAnimation");
    const SceneObject* decrease = EffectTemplate(w, decreaseAnimation, "decreaseAnimation");

    // The originals are dressed, so every pooled copy made from them wears the skin's look.
    if (bubbleModel)
        if (MeshRenderer* bubbleRenderer = bubbleModel->GetComponentInChildren<MeshRenderer>(true))
        {
            // The bubble's own material is shared with the host and with the first child of the
            // explosion, so all three show the same look.
            MaterialPtr material = bubbleRenderer->SharedMaterial();
            if (IPlayerHost* host = IPlayerHost::Current()) host->SetBubbleElementMaterial(material);
            if (explode && explode->transform.ChildCount() > 0)
                if (auto* r = explode->transform.GetChild(0)->Owner()->GetComponent<MeshRenderer>())
                    r->SetSharedMaterial(material);
        }

    // Opaque black stands in when there is no skin model.
    Color c = m_skinModel ? m_skinModel->mainColor : Color{0.0f, 0.0f, 0.0f, 1.0f};
    if (explode)
        if (auto* emitter = explode->GetComponent<ParticleEmitter>()) emitter->startColor = c;
    if (splat)
        if (MeshRenderer* r = splat->GetComponentInChildren<MeshRenderer>(true))
            r->SharedMaterial()->color = c;

    // The blob starts as a whole figure, so the bubble is hidden until UpdateAnimation finds that
    // no limbs or head are left.
    if (bubbleModel) bubbleModel->SetActive(false);

    CoolPool* pool = CoolPool::Instance();
    if (!pool) return;
    // Emptied before filling, so copies dressed for an earlier skin are not kept. Filling comes
    // after the dressing above, because the copies are made from these originals.
    pool->Clear();
    const std::pair<const char*, const SceneObject*> effects[] = {{EXPLODE_FX_TAG, explode},
                                                                  {SPLAT_FX_TAG, splat},
                                                                  {INCREASE_ANIMATION_TAG, increase},
                                                                  {DECREASE_ANIMATION_TAG, decrease}};
    for (const auto& [tag, original] : effects)
        if (original) pool->Init(tag, original, PoolSize(tag));
}

// Finds the parts under this object and links each muscle to the renderer of the same type.
// `blobMuscles` keeps every muscle found, while `muscles` holds one entry per type, where a later
// part of the same type replaces the earlier one. Running it again therefore updates entries and
// adds no duplicates.
void Blob::CollectParts()
{
    blobRenderers.clear();
    blobMuscles.clear();
    for (BlobRenderer* r : Object()->GetComponentsInChildren<BlobRenderer>())
        blobRenderers.emplace_back(r);
    for (BlobMuscle* m : Object()->GetComponentsInChildren<BlobMuscle>())
        blobMuscles.emplace_back(m);

    for (const Ref<BlobMuscle>& ref : blobMuscles)
    {
        BlobMuscle* part = ref.Get();
        // Cleared first, so a part without a matching renderer ends up with none instead of an old
        // one; Connect and Disconnect refuse such a part.
        part->blobRenderer = nullptr;
        for (const Ref<BlobRenderer>& r : blobRenderers)
            if (r->type == part->type) part->blobRenderer = r;
        if (part->blobRenderer) part->blobRenderer->Follow(part);
        bool replaced = false;
        for (auto& entry : muscles)
            if (entry.first == part->type)
            {
                entry.second = part;
                replaced = true;
            }
        if (!replaced) muscles.emplace_back(part->type, part);
        // Called last, when the renderer link and the entry in `muscles` are already in place.
        part->Init(this);
    }
}

// Null means either that the type has no entry or that its part no longer exists; callers treat
// both alike.
BlobMuscle* Blob::Muscle(BlobType type) const
{
    for (const auto& entry : muscles)
        if (entry.first == type) return entry.second.Get();
    return nullptr;
}

bool Blob::Alive(BlobType type) const
{
    BlobMuscle* m = Muscle(type);
    return m && m->alive;
}

// A pickup first brings back a missing part, one per call, and grows the blob only when it is
// whole. With growSize 0.1 and size 1.0, a blob without its head gets the head back and stays at
// 1.0; the next call takes it to 1.1. The repeated report is harmless, since ReportChange skips an
// unchanged state.
void Blob::Increase()
{
    if (BlobMuscle* missing = GetMissingMuscle())
        Connect(missing->type);
    else
        Increase(growSize);
    ReportChange();
}

void Blob::Increase(float size)
{
    currentSize += size;
    ResizeTo(currentSize);
    ReportChange();
}

void Blob::Decrease(IPlayerCollider& collider)
{
    // The part goes first because that can switch the bubble on, and then the same hit also takes
    // growSize off. A collider that is not a muscle costs no part, and shrinks the blob only if it
    // is already a bubble.
    if (auto* part = dynamic_cast<BlobMuscle*>(&collider)) Disconnect(part);
    if (bubbleModel && bubbleModel->ActiveInHierarchy()) Decrease(growSize);
    PlayHitEffects();
    ReportChange();
}

void Blob::Decrease(float amount)
{
    currentSize -= amount;
    ResizeTo(currentSize);
    UpdateAnimation();
    // A size of exactly MIN_SIZE survives; only going below it ends the run.
    if (currentSize < MIN_SIZE)
    {
        for (const auto& entry : muscles)
            Disconnect(entry.first);
        // Must follow the loop: each Disconnect runs UpdateAnimation, which shows the bubble once
        // no limbs or head are left. The final state is then reported before the host is told of
        // the loss.
        if (bubbleModel) bubbleModel->SetActive(false);
        ReportChange();
        Dead();
        return;
    }
    ReportChange();
}

void Blob::BubbleMode()
{
    // A copy: the entries stay put, but a part's Disconnect must not see the list change under it.
    std::vector<std::pair<BlobType, Ref<BlobMuscle>>> entries = muscles;
    // An entry whose part is gone goes through the overload by type, which logs that it was not
    // found.
    for (const auto& entry : entries)
        if (BlobMuscle* part = entry.second.Get())
            Disconnect(part);
        else
            Disconnect(entry.first);
    ReportChange();
}

void Blob::HumanMode()
{
    std::vector<std::pair<BlobType, Ref<BlobMuscle>>> entries = muscles;
    // Connects by type, so the body is handled like any other part, and parts that are still
    // attached are connected again too.
    for (const auto& entry : entries)
        Connect(entry.first);
    ReportChange();
}

// A hit on the body takes off both arms and the head but leaves the legs, and the body muscle
// itself is not disconnected. Any other part goes alone.
void Blob::Disconnect(BlobMuscle* part)
{
    if (part->type == BlobType::Body)
    {
        Disconnect(BlobType::ArmLeft);
        Disconnect(BlobType::ArmRight);
        Disconnect(BlobType::Head);
    }
    else
        Disconnect(part->type);
}

void Blob::Disconnect(BlobType type)
{
    BlobMuscle* m = Muscle(type);
    if (!m || !m->blobRenderer)
    {
        Log::Error("Not found " + BlobTypeName(type));
        return;
    }
    // The muscle changes state before UpdateAnimation, which reads the alive flags. The light tap
    // marks a loss; Connect gives none.
    m->Disconnect();
    UpdateAnimation();
    Taptic::Light();
}

void Blob::Connect(BlobType type)
{
    BlobMuscle* m = Muscle(type);
    if (!m || !m->blobRenderer)
    {
        Log::Error("Not found " + BlobTypeName(type));
        return;
    }
    m->Connect();
    UpdateAnimation();
}

BlobMuscle* Blob::GetMissingMuscle() const
{
    // The first dead part in the order they were collected is the next to come back; references to
    // destroyed parts are skipped.
    for (const Ref<BlobMuscle>& m : blobMuscles)
        if (m && !m->alive) return m.Get();
    return nullptr;
}

// Two legs run, one leg hops and none crawls. The bubble replaces the figure only when the head
// and both arms are gone as well, so a blob with just one arm still crawls with its body shown.
// The body's own alive flag is not asked.
void Blob::UpdateAnimation()
{
    bubbleOnly = false;
    bool left = Alive(BlobType::LegLeft);
    bool right = Alive(BlobType::LegRight);
    const char* trigger;
    if (left && right)
        trigger = "run";
    else if (left || right)
        trigger = "oneleg";
    else
    {
        trigger = "crawl";
        if (!Alive(BlobType::Head) && !Alive(BlobType::ArmLeft) && !Alive(BlobType::ArmRight))
            bubbleOnly = true;
    }
    if (m_animator) m_animator->SetTrigger(trigger);
    if (bubbleModel) bubbleModel->SetActive(bubbleOnly);
    if (BlobMuscle* body = Muscle(BlobType::Body))
        if (body->blobRenderer)
        {
            if (bubbleOnly)
                body->blobRenderer->Hide();
            else
                body->blobRenderer->Show();
        }
}

void Blob::Dead()
{
    if (IPlayerHost* host = IPlayerHost::Current()) host->Lose();
}

void Blob::ResizeTo(float size)
{
    // A resize still running is stopped first, or two tweens would write the same scale. The
    // target is the full size and not a step, so cutting one short loses nothing.
    resizeTween.Kill();
    resizeTween = Tweens::Scale(transform(), size, RESIZE_SECONDS);
}

void Blob::PlayHitEffects()
{
    CoolPool* pool = CoolPool::Instance();
    if (!pool) return;
    Vector3 position = transform().Position();
    if (SceneObject* explode = pool->Spawn(EXPLODE_FX_TAG))
    {
        explode->transform.SetPosition(position);
        // The explosion returns to the pool after a delay, so it can finish playing first.
        pool->Despawn(EXPLODE_FX_TAG, explode, EXPLODE_DESPAWN_SECONDS);
    }
    // Splats are not handed back: they stay where they landed.
    if (SceneObject* splat = pool->Spawn(SPLAT_FX_TAG))
    {
        // The splat is first tilted to the blob's up direction, then spun by a random angle about
        // the world's up axis, as the right-hand factor applies first. The spin keeps repeated
        // splats from looking alike.
        Quaternion upright = FromToRotation(VEC3_UP, transform().Up());
        float angle = Random::Range(0.0f, 360.0f);
        splat->transform.SetRotation(AngleAxis(angle, VEC3_UP) * upright);
        splat->transform.SetPosition(position);
    }
}

void Blob::ReportChange()
{
    int parts = 0;
    for (const auto& entry : muscles)
    {
        int t = static_cast<int>(entry.first);
        // One bit per part type: types 0 and 2 alive give 1 + 4 = 5. The range check keeps the
        // shift valid and the bits within those the name loop below reads.
        if (t >= 0 && t < BLOB_TYPE_COUNT && entry.second && entry.second->alive) parts |= 1 << t;
    }
    // Many callers report more than once for one change, and this lets only the first through. The
    // state is stored even while the trace is off, so a trace that starts later shows the next
    // change and not the current state.
    if (parts == m_reportedParts && currentSize == m_reportedSize) return;
    m_reportedParts = parts;
    m_reportedSize = currentSize;
    Trace& trace = Trace::Get();
    if (!trace.Active()) return;
    OrderedJson names = OrderedJson::array();
    // Goes by type number and not by the order of `muscles`, so the same set of parts always gives
    // the same list in the trace.
    for (int t = 0; t < BLOB_TYPE_COUNT; ++t)
        if (parts & (1 << t)) names.push_back(BlobTypeName(static_cast<BlobType>(t)));
    trace.Emit("blob", OrderedJson{{"size", ShortestDecimal(currentSize)}, {"parts", names}});
}
