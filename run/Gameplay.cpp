/*
 * Runs one attempt at a level, from building it to its outcome. Awake registers the controller
 * with its hosts and enters Init, which resets the report, builds the level and places character
 * and camera. Play starts the clock and the Play state, whose Execute calls DoFrame. Land begins
 * the glide to the finish stage and ends in Win, while Lose ends the run directly. Two flags guard
 * the order: m_levelReady keeps an unbuilt level from being played, and m_finished marks a run as
 * won from the landing on, before the Win state is entered.
 */
#include "run/Gameplay.h"

#include "core/GameConstanst.h"
#include "elements/BonusCoinElement.h"
#include "elements/GateElement.h"
#include "elements/Pickups.h"
#include "level/AssetManager.h"
#include "level/FinishStage.h"
#include "level/Level.h"
#include "platform/app/Application.h"
#include "platform/core/EnumNames.h"
#include "platform/render/Renderers.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "platform/tween/Tweens.h"
#include "player/Blob.h"
#include "player/CameraController.h"
#include "player/Character.h"
#include "profile/Profile.h"
#include "run/GameStates.h"
#include "run/LevelContent.h"
#include "run/RunReport.h"
#include "screens/Hud.h"
#include "screens/SceneMaster.h"
#include "services/AdEmpty.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/SoundManager.h"
#include "services/Taptic.h"

#include <cmath>
#include <iterator>

using namespace sq;

SQ_REGISTER_COMPONENT(Gameplay)

std::string Gameplay::StateName(GameState s)
{
    constexpr const char* NAMES[] = {"Init", "Play", "Lose", "Win", "Pause", "Resume", "Revive"};
    // Names are looked up by enum value, so they must keep the enum's order, Lose before Win, and
    // Revive must stay the last enumerator for this count to hold.
    static_assert(std::size(NAMES) == static_cast<size_t>(GameState::Revive) + 1);
    return sq::EnumName(NAMES, s, "Unknown");
}

Gameplay::Gameplay()
{
    UseUpdate();
}

void Gameplay::Fields(FieldVisitor& v)
{
    v.Field("mainCamera", mainCamera);
    v.Field("character", character);
    v.Field("level", level);
    v.Field("levelTemplate", levelTemplate);
    v.Field("cameraController", cameraController);
    v.Field("finishStage", finishStage);
    v.Field("hud", hud);
}

void Gameplay::Awake()
{
    Instance = this;
    ILevelHost::SetCurrent(this);
    IRunHost::SetCurrent(this);
    IPlayerHost::SetCurrent(this);
    IElementHost::SetCurrent(this);
    if (Analytics* a = Analytics::Instance()) a->Init();
    if (Ads* ads = Ads::Instance()) ads->Init();
    m_states->AddState(GameState::Init, std::make_unique<InitState>());
    m_states->AddState(GameState::Play, std::make_unique<PlayState>());
    m_states->AddState(GameState::Win, std::make_unique<WinState>());
    m_states->AddState(GameState::Lose, std::make_unique<LoseState>());
    m_states->Configure(this);
    // Comes last because entering Init runs Gameplay::Init, which builds the level; the hosts and
    // states have to be in place by then.
    ChangeState(GameState::Init);
}

void Gameplay::OnDestroy()
{
    // Cleared only while it still points here, so a controller that has since taken over keeps its
    // registration.
    if (Instance == this) Instance = nullptr;
    ILevelHost::ClearCurrent(this);
    IRunHost::ClearCurrent(this);
    IPlayerHost::ClearCurrent(this);
    IElementHost::ClearCurrent(this);
}

void Gameplay::Update()
{
    m_states->UpdateExecute();
}

void Gameplay::ChangeState(GameState state)
{
    m_states->ChangeState(state);
}

bool Gameplay::IsPlaying() const
{
    // The key alone does not suffice: a state object must be current as well.
    return m_states->CurrentStateKey() == GameState::Play && m_states->CurrentState();
}

float Gameplay::RoadWidth() const
{
    return level ? level->Width() : LevelPart::WIDTH;
}

bool Gameplay::RunOver() const
{
    const GameState s = m_states->CurrentStateKey();
    return m_states->CurrentState() && (s == GameState::Win || s == GameState::Lose);
}

bool Gameplay::RunWon() const
{
    // Already true while the character glides to the stage, unlike RunOver, which waits for the
    // state change.
    return m_finished || (m_states && m_states->CurrentStateKey() == GameState::Win);
}

bool Gameplay::CurrentPartIsAirLine() const
{
    LevelPart* part = level ? level->CurrentPart() : nullptr;
    return part && part->IsAirLine();
}

Transform* Gameplay::CharacterTransform()
{
    return character ? &character->transform() : nullptr;
}

const Template* Gameplay::PickLevelTemplate()
{
    LevelChoice choice = AssetManager::Choose(world(), levelTemplate);
    // Recorded before the level is built, because a refusal message in BuildLevel starts with this
    // source.
    RunReport::Current().levelSource = std::move(choice.source);
    return choice.level;
}

bool Gameplay::BuildLevel()
{
    // Whether a broken level falls back to catalogue level 1 is the application's choice; the
    // profile's level stays as it is either way.
    const bool fallBack = Application::FallsBackToFirstLevel();
    auto build = [this](const Template* tpl)
    {
        // A level holding what no level may is not made at all: its parts would run on copying.
        if (tpl && tpl->Prototype())
        {
            m_levelRefusal = LevelContent::Refusal(*tpl->Prototype());
            if (!m_levelRefusal.empty())
            {
                m_levelRefusal = RunReport::Current().levelSource + ": " + m_levelRefusal;
                Log::Error(m_levelRefusal);
                tpl = nullptr;
            }
        }
        // Made as a child of the controller, which is how SetBubbleElementMaterial later finds the
        // level's pickups and gates.
        SceneObject* levelObject = tpl ? tpl->Instantiate(world(), &transform()) : nullptr;
        level = levelObject ? levelObject->GetComponent<Level>() : nullptr;
        // Returned even when it carries no Level component, so that the caller can still destroy
        // it.
        return levelObject;
    };
    const Template* tpl = PickLevelTemplate();
    if (!tpl && fallBack)
    {
        Log::Error("Falling back to catalogue level 1");
        tpl = AssetManager::First(world()).level;
    }
    SceneObject* levelObject = build(tpl);
    bool ok = level && level->Init();
    if (!ok && levelObject && fallBack)
    {
        Log::Error("Falling back to catalogue level 1");
        // The failed level goes first, so that two levels never hang under the controller
        // together.
        world().DestroyImmediate(levelObject);
        build(AssetManager::First(world()).level);
        ok = level && level->Init();
    }
    return ok;
}

void Gameplay::Init()
{
    RenderSettings& rs = RenderSettings::Current();
    rs.fogStartDistance = GameConstanst::FogStartDistanceFar;
    rs.fogEndDistance = GameConstanst::FogEndDistanceFar;
    m_finished = false;
    if (cameraController) cameraController->ChaseEnable = true;

    Profile* profile = Profile::Instance();
    // Must precede BuildLevel, which writes the level's source into the same report.
    RunReport::Current().Reset();
    RunReport::Current().level = AssetManager::RunLevelNumber();
    m_levelNumber = RunReport::Current().level;
    RunReport::Current().keysAtStart = profile ? profile->KeyAmount() : 0;

    m_levelReady = false;
    if (!BuildLevel())
    {
        std::string why;
        // The most specific reason is reported: a refusal first, then what Validate wrote, then
        // the general sentence.
        if (!level || !level->Validate(why))
            why = !m_levelRefusal.empty() ? m_levelRefusal
                  : why.empty()           ? "the level template could not be loaded"
                                          : why;
        Log::Error("The level could not be built; the run cannot start: " + why);
        RunReport::Current().error = why;
        RunReport::Current().outcome = "error";
        // The report is closed here because neither Win nor Lose will be entered to do it.
        RunReport::Current().finished = true;
        return;
    }
    m_levelReady = true;
    Log::Info("Playing " + RunReport::Current().levelSource);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayMusic(EnvironmentThemeName(level->theme));
    if (character) character->Init();
    LevelPart* first = level->CurrentPart();
    // Turns a distance into a fraction of the part: a start 5 units into a 50-unit part would ask
    // for time 0.1. The length test keeps the division from zero.
    if (character && first && first->Length() > 0.0f)
        character->MoveTo(first->GetPointAtTime(GameConstanst::StartPosition / first->Length()));
    // Follows MoveTo, so the camera jumps to the character's starting place rather than its old
    // one.
    if (cameraController && character && character->flowCamera)
        cameraController->ChaseImmediate(character->flowCamera->transform);
    m_speed = first ? first->speed : 10.0f;
    // XCount is shared beyond this object, so the previous run's multiplier has to be cleared
    // here.
    BonusCoinElement::XCount = 1;
    EarnedGem = 0;
    if (hud)
    {
        hud->SetLevel(m_levelNumber);
        hud->SetProgressVisible(false);
    }
    if (finishStage) finishStage->Object()->SetActive(false);
    if (SceneMaster* sm = SceneMaster::Instance()) sm->OpenScene(SceneID::Home);
}

void Gameplay::Play()
{
    // A level that could not be built has nothing to run on.
    if (!m_levelReady) return;
    if (SceneMaster* sm = SceneMaster::Instance()) sm->CloseScene(SceneID::Home);
    if (character) character->Play();
    if (hud) hud->SetProgressVisible(true);
    // Clips and the vibrator's state are made as the run starts rather than at its first hit.
    if (SoundManager* sound = SoundManager::Instance()) sound->PreloadSFX();
    Taptic::Prepare();
    // Set before the state changes; the ending subtracts it from the world time to get the run's
    // length.
    RunReport::Current().playStartSeconds = world().time.time;
    ChangeState(GameState::Play);
}

void Gameplay::DoFrame()
{
    // The level stops once the landing begins, while character and camera below keep updating
    // through the glide.
    if (!m_finished && level) level->DoFrame();
    if (character) character->DoFrame();
    if (cameraController && character && character->flowCamera)
        cameraController->Chase(character->flowCamera->transform);
    // Finished parts plus the way into the current one: 100 and 20 units of a 240-unit level show
    // 0.5.
    if (hud && level && level->Length() > 0.0f)
        hud->SetProgress((level->totalPartTravelDistance + level->travelDistance) / level->Length());
}

void Gameplay::Land()
{
    if (m_finished || !character || !level) return;
    // Set before anything else: it bars a second landing, a late Lose, further level frames and
    // steering.
    m_finished = true;
    LevelPart* part = level->CurrentPart();
    if (finishStage)
    {
        if (Text3D* text = finishStage->XText()) text->text = "X" + std::to_string(BonusCoinElement::XCount);
        Transform& stage = finishStage->transform();
        // The offset is in the character's own space, 10 below and 35 ahead, so the stage follows
        // its heading. It is placed and turned before being shown.
        stage.SetPosition(character->transform().TransformPoint({0.0f, -10.0f, 35.0f}));
        if (part) stage.SetRotation(LookRotation(part->OutDirection(), VEC3_UP));
        finishStage->Object()->SetActive(true);
    }
    if (character->head)
    {
        Transform& head = character->head->transform;
        Tweens::LocalMoveY(head, 0.0f, 0.5f);
        Tweens::LocalMoveX(head, 0.0f, 0.5f);
        Tweens::LocalRotate(head, QuatIdentity(), 0.5f);
    }
    // Without a stage there is nothing to glide to, so the win is immediate.
    if (!finishStage)
    {
        Win();
        return;
    }
    float d = Distance(character->transform().Position(), finishStage->transform().Position());
    // Keeps the glide at running speed: the offset of 10 and 35 is about 36.4 units long for an
    // unscaled character, so speed 10 gives some 3.6 seconds and a camera switch after 1.8. A
    // speed of zero or less gives no glide time.
    float T = m_speed > 0.0f ? d / m_speed : 0.0f;
    // With the stage as parent, moving to local zero ends exactly at the stage's origin.
    character->transform().SetParent(&finishStage->transform(), true);
    // The callback holds this reference and tests it, since the character may be gone when the
    // glide ends.
    Ref<Character> c = character;
    Tweens::LocalMove(character->transform(), VEC3_ZERO, T)
        .SetEase(Ease::Linear)
        .OnComplete(
            [this, c]
            {
                if (!c) return;
                if (Blob* blob = c->GetBlob())
                {
                    blob->HumanMode();
                    if (sq::Animator* anim = blob->Animator()) anim->SetTrigger("win");
                }
                Win();
            });
    StartRoutine(IESwitchToFinishCamera(T * 0.5f));
}

Routine Gameplay::IESwitchToFinishCamera(float delaySeconds)
{
    co_await WaitRealSeconds{delaySeconds};
    // Tested after the wait, as the camera or the stage may have disappeared meanwhile.
    if (cameraController)
    {
        cameraController->ChaseEnable = false;
        cameraController->Object()->SetActive(false);
    }
    if (finishStage && finishStage->FinishCamera()) finishStage->FinishCamera()->SetEnabled(true);
}

// Products from 2147483520 up, the largest float below 2^31, give INT32_MAX. The negated
// comparison also catches a product that is not a number, which gives 0.
int Gameplay::SizeBonus(float size)
{
    // Single-precision product in this order; nearbyint rounds halves to even.
    float product = size * 20.0f;
    product = product * static_cast<float>(GameConstanst::COIN_MUL_VALUE);
    // A size no blob reaches in play must still give a count, not an undefined conversion.
    if (!(product < 2147483520.0f)) return product > 0.0f ? INT32_MAX : 0;
    // A product of 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(product));
}

void Gameplay::Win()
{
    // One outcome per run: a run already lost (or won) stays so.
    if (RunOver()) return;
    if (hud) hud->SetProgressVisible(false);
    Blob* blob = character ? character->GetBlob() : nullptr;
    // Added to the gems collected on the way, and before the state changes, because WinState
    // copies the total into the report on entry. Without a blob the bonus is 0.
    EarnedGem = SaturatingAdd(EarnedGem, SizeBonus(blob ? blob->Size() : 0.0f));
    ChangeState(GameState::Win);
    if (AdEmpty* ad = AdEmpty::Instance.Get()) ad->ADShowChaPing();
}

void Gameplay::Lose()
{
    // Once the landing has begun the run is won: a gate at the win trigger cannot undo it.
    if (m_finished || RunOver()) return;
    if (character) character->Lose();
    ChangeState(GameState::Lose);
    if (AdEmpty* ad = AdEmpty::Instance.Get()) ad->ADShowNative();
}

Routine Gameplay::IEChangeSpeed(float target, float totalTime)
{
    m_speed = target;
    co_await WaitSeconds{totalTime};
    // Returns to the speed of the part the character is on by now, which may differ from the one
    // where the change began. With no current part the changed speed stays.
    if (level && level->CurrentPart()) m_speed = level->CurrentPart()->speed;
}

void Gameplay::SpeedUp()
{
    // Based on the section's speed rather than the current one, so boosts do not multiply: at 10,
    // a second boost gives 17 again, not 28.9.
    float sectionSpeed = level && level->CurrentPart() ? level->CurrentPart()->speed : m_speed;
    StartRoutine(IEChangeSpeed(sectionSpeed * 1.7f, 5.0f));
    if (SoundManager* s = SoundManager::Instance()) s->PlaySFX("DM-CGS-15", 1.0f);
}

void Gameplay::SpeedDown()
{
    float sectionSpeed = level && level->CurrentPart() ? level->CurrentPart()->speed : m_speed;
    float target = sectionSpeed * 0.8f;
    // At a section speed of 10 the target is 8, so another hit while slowed neither slows further
    // nor extends the second. A boosted 17 still drops to 8.
    if (m_speed <= target) return;
    // Cancels the earlier slowdown's pending return, which would otherwise end the new one too
    // soon.
    if (m_speedDown) world().StopRoutine(m_speedDown);
    m_speedDown = StartRoutine(IEChangeSpeed(target, 1.0f));
}

void Gameplay::ShowKeyAmount()
{
    Profile* profile = Profile::Instance();
    if (hud) hud->ShowKeyAmount(profile ? profile->KeyAmount() : 0);
}

void Gameplay::SetBubbleElementMaterial(MaterialPtr material)
{
    // Reaches only elements that exist below this object at the time of the call, so the level
    // must be built first.
    for (BlobElement* pickup : Object()->GetComponentsInChildren<BlobElement>())
        pickup->SetMaterial(material);
    for (GateElement* gate : Object()->GetComponentsInChildren<GateElement>(true))
        gate->SetMaterial(material);
}
