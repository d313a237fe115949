/*
 * Chains track sections end to end and moves the host's character along them frame by frame. Init
 * validates the hierarchy, appends the finish section, aligns and initialises the sections, and
 * only then marks the level ready. DoFrame turns speed and frame time into travelDistance, whose
 * share of the current section's length gives the character's pose. iPath selects the section, and
 * a value equal to the section count marks a finished run.
 */
#include "level/Level.h"

#include "level/EnvironmentPart.h"
#include "level/FogTransition.h"
#include "level/ILevelHost.h"
#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using namespace sq;

SQ_REGISTER_COMPONENT(Level)

void Level::Fields(FieldVisitor& v)
{
    v.Field("theme", theme);
    v.Field("levelParts", levelParts);
    v.Field("environmentParts", environmentParts);
}

LevelPart* Level::CurrentPart() const
{
    if (levelParts.empty()) return nullptr;
    const int last = static_cast<int>(levelParts.size()) - 1;
    // One past the last section is the finished run; anything else outside is a fault of ours.
    SQ_ASSERT(iPath >= 0 && iPath <= last + 1, "the section index is outside the level");
    // With three sections, a finished run has iPath 3, which clamps to 2 and keeps the last
    // section current.
    return levelParts[static_cast<size_t>(std::clamp(iPath, 0, last))].Get();
}

float Level::TravelTime() const
{
    const LevelPart* part = CurrentPart();
    return part ? travelDistance / part->Length() : 0.0f;
}

void Level::CollectParts()
{
    std::vector<LevelPart*> found;
    Object()->GetComponentsInChildren(found);
    levelParts.assign(found.begin(), found.end());
}

std::string Level::SectionName(const LevelPart& part) const
{
    std::string name = part.Object()->name;
    // The walk stops below the level's own transform, so section C inside group B is reported as
    // "B/C".
    for (const Transform* t = part.transform().Parent(); t && t != &transform(); t = t->Parent())
        name = t->Owner()->name + "/" + name;
    return name;
}

bool Level::Validate(std::string& error) const
{
    // Searches the hierarchy instead of levelParts, because Init calls this before the list is
    // collected and again after the finish is added.
    std::vector<LevelPart*> found;
    Object()->GetComponentsInChildren(found);
    const std::string level = "level \"" + Object()->name + "\"";
    if (found.empty())
    {
        error = level + " has no track sections";
        return false;
    }
    std::string problem;
    for (const LevelPart* part : found)
        if (!part->Validate(problem))
        {
            error = level + ": section \"" + SectionName(*part) + "\" (" + part->TypeName() + ") " + problem;
            return false;
        }
    return true;
}

bool Level::Init()
{
    m_ready = false;
    totalPartTravelDistance = 0.0f;
    m_length = 0.0f;

    std::string error;
    if (!Validate(error))
    {
        Log::Error(error);
        // An empty list makes CurrentPart return null, so DoFrame does nothing after a failed
        // Init.
        levelParts.clear();
        return false;
    }

    Resources& resources = world().resources();
    // A finish that is absent or cannot be loaded is skipped. It must be the last sibling because
    // hierarchy order decides road order.
    if (resources.Exists(FINISH_LINE, ".json"))
        if (const Template* finish = resources.LoadTemplate(world(), FINISH_LINE))
            if (SceneObject* o = finish->Instantiate(world(), &transform())) o->transform.SetAsLastSibling();

    // The finish section is data too: check it like the authored ones.
    if (!Validate(error))
    {
        Log::Error(error);
        levelParts.clear();
        return false;
    }

    ValidateLevelPart();

    CollectParts();
    for (const Ref<LevelPart>& ref : levelParts)
        if (LevelPart* part = ref.Get())
        {
            part->Init();
            if (part->CountsTowardProgress()) m_length += part->Length();
        }
    iPath = 0;
    // Scenery starts with the first two sections shown; DoFrame later keeps the current and next
    // ones on and turns the previous one off.
    for (size_t i = 0; i < levelParts.size(); ++i)
        if (LevelPart* part = levelParts[i].Get()) part->SetActiveEnvironment(i < 2);
    m_ready = true;
    return true;
}

// Links neighbouring sections and moves each to the end of the one before. Going front to back
// matters: a predecessor must have its final pose before its end point and direction are read. The
// first section keeps its authored pose and anchors the rest.
void Level::ValidateLevelPart()
{
    CollectParts();
    for (size_t i = 0; i < levelParts.size(); ++i)
    {
        LevelPart* part = levelParts[i].Get();
        if (i + 1 < levelParts.size()) part->Next = levelParts[i + 1];
        if (i > 0)
        {
            LevelPart* previous = levelParts[i - 1].Get();
            part->Backward = previous;
            part->transform().SetRotation(LookRotation(previous->OutDirection(), VEC3_UP));
            part->transform().SetPosition(previous->EndPoint());
        }
    }
    RefreshEnvironment();
}

void Level::PlaceCharacter(ILevelHost* host, LevelPart& part, float t)
{
    Transform* character = host ? host->CharacterTransform() : nullptr;
    if (!character) return;
    character->SetRotation(part.GetDirectionAtTime(t));
    character->SetPosition(part.GetPointAtTime(t));
}

void Level::DoFrame()
{
    const int n = static_cast<int>(levelParts.size());
    ILevelHost* host = ILevelHost::Current();
    LevelPart* part = CurrentPart();
    // Past the last section the run is over: Win() has been called once already.
    if (!host || !part || iPath >= n) return;

    travelDistance += world().time.smoothDeltaTime * host->Speed();
    // Reaching the length exactly still counts as inside: with length 10, distance 10 places the
    // character at t = 1, while 10.2 moves on to the next section.
    if (!(travelDistance > part->Length()))
    {
        PlaceCharacter(host, *part, travelDistance / part->Length());
        return;
    }

    // The overshoot is dropped: the next section starts at its very beginning.
    travelDistance = 0.0f;
    totalPartTravelDistance += part->Length();
    // Exit must run before iPath advances and Enter after it, so that the old section closes
    // before the new one opens.
    part->Exit();
    ++iPath;
    // Past the last section CurrentPart stays on it, so it is entered again before the win.
    LevelPart* current = CurrentPart();
    if (!current) return;
    current->Enter();
    current->SetActiveEnvironment(true);
    if (LevelPart* next = current->Next.Get()) next->SetActiveEnvironment(true);
    if (LevelPart* back = current->Backward.Get()) back->SetActiveEnvironment(false);
    host->SetSpeed(current->speed);
    if (Trace::Get().Active() && iPath < n)
        Trace::Get().Emit("section", {{"index", iPath}, {"type", current->TypeName()}});

    // With five sections the fog starts closing in on entering index 3. A level of two sections
    // begins at index 0 without crossing into it, so no transition starts.
    if (iPath >= n)
        host->Win();
    else if (iPath == n - 2)
        FogTransition::Start(*this, FOG_NEAR_SECONDS, GameConstanst::FogStartDistanceNear,
                             GameConstanst::FogEndDistanceNear);
}

// Stays within the current section, since iPath does not step back: distance 2 thrown back by 5
// becomes -3, and DoFrame counts up from there. The character is placed at once instead of waiting
// for the next frame.
void Level::ThrowBack(float distance)
{
    travelDistance -= distance;
    if (LevelPart* part = CurrentPart())
        PlaceCharacter(ILevelHost::Current(), *part, travelDistance / part->Length());
}

void Level::RandomTheme()
{
    // Both bounds are inclusive, so five themes give 0 to 3 and Water is never drawn. Only the
    // field changes; RefreshEnvironment makes it visible.
    theme = static_cast<EnvironmentTheme>(Random::RangeInclusive(0, ENVIRONMENT_THEME_COUNT - 2));
}

// Collects the scenery afresh, so pieces that arrived with the finish section get the theme as
// well.
void Level::RefreshEnvironment()
{
    std::vector<EnvironmentPart*> found;
    Object()->GetComponentsInChildren(found, true);
    environmentParts.assign(found.begin(), found.end());
    for (EnvironmentPart* part : found)
        part->ActiveTheme(theme);
}
