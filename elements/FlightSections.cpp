/*
 * Computes flight paths for three kinds of track section and sets up what the player meets along
 * them. Points come from FlightPoint, with each kind supplying its own end. Init places the
 * contents, and the two finishes keep them hidden until Enter. Both rely on lists filled by Init,
 * so Init must run before Enter. FinishLinePlus then fades its balloons by distance in Update
 * until Exit.
 */
#include "elements/FlightSections.h"

#include "elements/BonusCoinElement.h"
#include "elements/ElementFeedback.h"
#include "elements/GateElement.h"
#include "elements/IElementHost.h"
#include "level/Element.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "player/Blob.h"
#include "player/Character.h"

#include <algorithm>
#include <cmath>

using namespace sq;

SQ_REGISTER_COMPONENT(AirLine)
SQ_REGISTER_COMPONENT(FinishLine)
SQ_REGISTER_COMPONENT(FinishLinePlus)

Vector3 FlightPoint(const Vector3& from, const Vector3& to, const Curve& curve, float height, float t)
{
    // Only x and z use the clamped value. With from.y 2, to.y 0, height 3 and a curve value of 1
    // at t = 0.5, y is 3 + 2 - 1 = 4. Past t = 1 the point stops moving sideways and forward while
    // its slope term keeps falling or climbing.
    const float c = Clamp01(t);
    return {from.x + c * (to.x - from.x), curve.Evaluate(t) * height + from.y - (from.y - to.y) * t,
            from.z + c * (to.z - from.z)};
}

namespace
{
bool CheckFlight(float length, const Curve& curve, float flyHeight, std::string& problem)
{
    // Written as a negated comparison so that NaN fails too; a plain length <= 0 test would let it
    // through. Infinity needs the separate check.
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        problem = "has length " + std::to_string(length) + "; a flight needs a length above 0";
        return false;
    }
    if (!curve.Sorted())
    {
        problem = "flyCurve keys go back in time";
        return false;
    }
    if (!std::isfinite(flyHeight))
    {
        problem = "flyHeight is not a number";
        return false;
    }
    return true;
}

Character* RunCharacter()
{
    IElementHost* host = IElementHost::Current();
    return host ? host->GetCharacter() : nullptr;
}
} // namespace

// ---- AirLine

void AirLine::Fields(FieldVisitor& v)
{
    LevelPart::Fields(v);
    v.Field("length", length);
    v.Field("flyCurve", flyCurve.keys);
    v.Field("flyHeight", flyHeight);
}

bool AirLine::Validate(std::string& problem) const
{
    return CheckFlight(length, flyCurve, flyHeight, problem);
}

// Passes the question back through consecutive flights until a section answers with its own
// direction. This section's own rotation counts only when nothing is behind it.
Vector3 AirLine::OutDirection() const
{
    if (const LevelPart* back = Backward.Get()) return back->OutDirection();
    return transform().Forward();
}

Vector3 AirLine::EndPoint() const
{
    return transform().Position() + OutDirection() * length;
}

// EndPoint() follows the incoming direction, while the next section's start may lie elsewhere, so
// the two can differ.
Vector3 AirLine::Target() const
{
    // A flight with nothing after it still needs somewhere to go: where it would end.
    if (const LevelPart* next = Next.Get()) return next->transform().Position();
    return EndPoint();
}

Vector3 AirLine::GetPointAtTime(float t)
{
    flyingPosition = FlightPoint(transform().Position(), Target(), flyCurve, flyHeight, t);
    return flyingPosition;
}

// The direction is the straight line from start to target, including any height difference. It
// ignores the curve and the time, so it stays constant through the flight.
Quaternion AirLine::GetDirectionAtTime(float)
{
    const Vector3 d = Target() - transform().Position();
    return LookRotation(d, VEC3_UP);
}

void AirLine::Init()
{
    if (!Backward || !Next) return;
    // Rotate before placing anything: the world-to-local conversion below uses this rotation, and
    // a later turn would swing the elements off the path.
    transform().SetRotation(LookRotation(Backward->OutDirection(), VEC3_UP));
    std::vector<Element*> carried;
    Object()->GetComponentsInChildren(carried);
    const float n = static_cast<float>(carried.size());
    for (size_t i = 0; i < carried.size(); ++i)
    {
        // Dividing by n, not n - 1, puts four elements at t = 0.2, 0.35, 0.5 and 0.65; a single
        // one sits at 0.2. With no elements the loop is skipped, so n = 0 is never used as a
        // divisor.
        const Vector3 world = GetPointAtTime(Lerp(0.2f, 0.8f, static_cast<float>(i) / n));
        const Vector3 local = transform().InverseTransformPoint(world);
        Transform& t = carried[i]->transform();
        Vector3 p = t.LocalPosition();
        // The authored x is kept, so an element's sideways offset survives while height and
        // distance follow the flight.
        t.SetLocalPosition({p.x, local.y, local.z});
    }
    // Every active element is set up once per run by its section, flights included.
    for (Element* e : carried)
        e->Init();
}

void AirLine::Enter()
{
    ElementFeedback::Sound("DM-CGS-46", 1.0f);
}

// ---- The finishes' shared flight

void FinishFlight::Fields(FieldVisitor& v)
{
    LevelPart::Fields(v);
    v.Field("flyCurve", flyCurve.keys);
    v.Field("flyHeight", flyHeight);
    v.Field("length", length);
}

bool FinishFlight::Validate(std::string& problem) const
{
    return CheckFlight(length, flyCurve, flyHeight, problem);
}

Vector3 FinishFlight::OutDirection() const
{
    return Normalize(transform().Forward());
}

Vector3 FinishFlight::EndPoint() const
{
    return transform().Position() + OutDirection() * length;
}

// Also records the point in flyingPosition, so calls made during layout overwrite it as well.
Vector3 FinishFlight::GetPointAtTime(float t)
{
    flyingPosition = FlightPoint(transform().Position(), EndPoint(), flyCurve, flyHeight, t);
    return flyingPosition;
}

Quaternion FinishFlight::GetDirectionAtTime(float)
{
    return LookRotation(OutDirection(), VEC3_UP);
}

// ---- FinishLine

void FinishLine::Fields(FieldVisitor& v)
{
    FinishFlight::Fields(v);
    v.Field("winTrigger", winTrigger);
    v.Field("elements", elements);
    v.Field("amount", amount);
}

// Gathers gates even when inactive, because this method deactivates them itself and a repeated
// Init must still find them. Gates beyond amount are not initialised, only hidden.
void FinishLine::Init()
{
    std::vector<GateElement*> gates;
    Object()->GetComponentsInChildren(gates, true);
    elements.assign(gates.begin(), gates.end());
    const int count = static_cast<int>(gates.size());
    amount = Random::Range(MIN_GATES, count);
    if (count < MIN_GATES)
    {
        // The win trigger goes to the last gate used, so there cannot be more than there are.
        Log::Error(Object()->Path() + ": FinishLine has " + std::to_string(count) + " gates; it needs " +
                   std::to_string(MIN_GATES));
        amount = count;
    }
    for (int i = 0; i < count; ++i)
    {
        if (i < amount) gates[static_cast<size_t>(i)]->Init();
        gates[static_cast<size_t>(i)]->Object()->SetActive(false);
    }
    if (winTrigger && amount > 0)
    {
        Transform& t = winTrigger->transform;
        // Gate indices start at 0: with 3 gates, amount becomes 3 and the trigger moves to gate 2.
        // With no gates the trigger stays where it was authored.
        t.SetPosition(gates[static_cast<size_t>(amount - 1)]->transform().Position());
        t.SetRotation(LookRotation(OutDirection(), VEC3_UP));
    }
}

void FinishLine::Enter()
{
    // Gates are held by reference and may be gone by now, so each is checked. The index still
    // matches the order used in Init, which keeps the trigger on the last gate shown.
    for (size_t i = 0; i < elements.size(); ++i)
        if (GateElement* gate = elements[i].Get()) gate->Object()->SetActive(static_cast<int>(i) < amount);
    ElementFeedback::Sound("DM-CGS-46", 1.0f);
    Character* c = RunCharacter();
    if (Blob* blob = c ? c->GetBlob() : nullptr) blob->BubbleMode();
}

// ---- FinishLinePlus

void FinishLinePlus::Fields(FieldVisitor& v)
{
    FinishFlight::Fields(v);
    v.Field("minFogDistance", minFogDistance);
    v.Field("maxFogDistance", maxFogDistance);
    v.Field("bonusElements", bonusElements);
    v.Field("colors", colors);
    v.Field("textColors", textColors);
    v.Field("start", start);
    v.Field("spacing", spacing);
    v.Field("rise", rise);
}

void FinishLinePlus::LintLayout(std::vector<std::string>& problems) const
{
    std::vector<BonusCoinElement*> balloons;
    Object()->GetComponentsInChildren(balloons, true);
    if (balloons.empty()) problems.push_back("bonus balloons: none; the bonus finish needs at least one");
    if (colors.empty()) problems.push_back("colors: empty; every balloon needs a colour");
    if (!balloons.empty())
    {
        // With start 25 and spacing 5, four balloons put the last at 25 + 15 = 40, so the section
        // must be longer than 40. The enclosing check matters because size() - 1 would wrap around
        // for an empty list.
        const float last = start + spacing * static_cast<float>(balloons.size() - 1);
        if (!(last < length))
            problems.push_back("spacing: the last of " + std::to_string(balloons.size()) + " balloons sits " +
                               std::to_string(last) + " along a section of length " + std::to_string(length));
    }
    if (!(maxFogDistance > minFogDistance))
        problems.push_back("maxFogDistance: must be above minFogDistance");
}

void FinishLinePlus::Init()
{
    std::vector<BonusCoinElement*> balloons;
    Object()->GetComponentsInChildren(balloons, true);
    bonusElements.assign(balloons.begin(), balloons.end());
    const Vector3 up = Rotate(transform().Rotation(), VEC3_UP);
    for (size_t i = 0; i < balloons.size(); ++i)
    {
        BonusCoinElement* b = balloons[i];
        const float along = start + spacing * static_cast<float>(i);
        b->SetPosition(along);
        // Distance becomes a fraction of the flight, which relies on the positive length Validate
        // demands. Clamping puts a balloon laid out beyond the section at its end.
        const Vector3 line = GetPointAtTime(Clamp01(along / length));
        // Lift is measured along the section's own up axis. At the default rise, balloon 2 sits
        // 0.5 + 0.6 = 1.1 above the line.
        b->transform().SetPositionAndRotation(line + up * (HEAD_POINT_HEIGHT + rise * static_cast<float>(i)),
                                              GetDirectionAtTime(0.0f));
        b->Init();
        // Modulo repeats a short palette: with three colours, balloon 3 takes colour 0 again. The
        // empty check prevents a modulo by zero.
        if (!colors.empty()) b->SetColor(colors[i % colors.size()], colors[i % colors.size()]);
        // Passing balloon i through its centre makes the multiplier i + 2.
        std::string label = "X"; // appended in steps: GCC 12 misreads "X" + std::string at -O3
        label += std::to_string(i + 2);
        b->SetText(label);
        if (!textColors.empty() && b->textMesh) b->textMesh->color = textColors[i % textColors.size()];
        b->Object()->SetActive(false);
    }
}

void FinishLinePlus::Enter()
{
    // Lets Update start fading; before this it returns at once, and Exit clears the flag again.
    active = true;
    for (const Ref<BonusCoinElement>& b : bonusElements)
        if (b) b->Object()->SetActive(true);
    ElementFeedback::Sound("DM-CGS-46", 1.0f);
    if (Character* c = RunCharacter()) c->Jump();
}

void FinishLinePlus::Update()
{
    if (!active) return;
    Character* c = RunCharacter();
    Transform* head = c ? c->Head() : nullptr;
    if (!head) return;
    const Vector3 h = head->Position();
    const float range = maxFogDistance - minFogDistance;
    for (const Ref<BonusCoinElement>& ref : bonusElements)
    {
        BonusCoinElement* b = ref.Get();
        if (!b) continue;
        const float d = Distance(b->transform().Position(), h);
        // Equal distances would divide by zero: the fade becomes a hard edge.
        const float alpha = range > 0.0f ? 1.0f - std::clamp((d - minFogDistance) / range, 0.0f, 1.0f)
                                         : (d <= minFogDistance ? 1.0f : 0.0f);
        b->SetAlpha(alpha);
    }
}
