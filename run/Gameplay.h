#pragma once
// The controller of one run: its state machine (Init, Play, Win, Lose), the per-frame loop of
// level, character and camera, the landing on the finish, the temporary speed changes, the key
// display and the payout of a won run. The gameplay scene holds exactly one.

#include "core/StateManager.h"
#include "elements/IElementHost.h"
#include "level/ILevelHost.h"
#include "platform/core/ResetOnCopy.h"
#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/PerWorld.h"
#include "player/IPlayerHost.h"
#include "screens/IRunHost.h"

#include <memory>
#include <string>

class Level;
class Character;
class CameraController;
class FinishStage;
class Hud;
namespace sq
{
class Camera;
class UIRect;
class UIText;
class UIGroup;
class Template;
} // namespace sq

class Gameplay : public sq::ComponentT<Gameplay>,
                 public ILevelHost,
                 public IPlayerHost,
                 public IRunHost,
                 public IElementHost
{
public:
    static constexpr const char* TYPE = "Gameplay";

    enum class GameState
    {
        Init = 0,
        Play = 1,
        Lose = 2,
        Win = 3,
        Pause = 4,
        Resume = 5,
        Revive = 6
    };
    static std::string StateName(GameState s);

    // The live controller; null outside the gameplay scene.
    static inline const sq::PerWorld<Gameplay*> Instance{nullptr};

    sq::Ref<sq::Camera> mainCamera;
    sq::Ref<Character> character;
    sq::Ref<Level> level;
    std::string levelTemplate; // optional test level; the catalogue decides when empty
    sq::Ref<CameraController> cameraController;
    sq::Ref<FinishStage> finishStage;
    sq::Ref<Hud> hud;

    sq::ResetOnCopy<int> EarnedGem{0};

    Gameplay();

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // ---- the run
    void ChangeState(GameState state);
    void Init();
    void Play() override;
    void DoFrame();
    void Land() override;
    void Win() override;
    void Lose() override;
    void SpeedUp() override;
    void SpeedDown();
    void ShowKeyAmount() override;
    void SetBubbleElementMaterial(sq::MaterialPtr material) override;

    // ---- read access
    bool Finished() const override { return m_finished; }
    void AddEarnedGem(int amount) override { EarnedGem = sq::SaturatingAdd(EarnedGem, amount); }

    // IRunHost
    int GemsEarned() const override { return EarnedGem; }
    int LevelNumber() const override { return m_levelNumber; }
    bool RunWon() const override;
    // The run has reached Win or Lose.
    bool RunOver() const;
    float Speed() const override { return m_speed; }
    void SetSpeed(float unitsPerSecond) override { m_speed = unitsPerSecond; }
    bool IsPlaying() const override;
    float RoadWidth() const override;
    bool CurrentPartIsAirLine() const override;
    sq::Transform* CharacterTransform() override;
    Character* GetCharacter() const override { return character.Get(); }
    Level* GetLevel() const { return level.Get(); }
    sq::Camera* GetCamera() const { return mainCamera.Get(); }
    FinishStage* GetFinishStage() const { return finishStage.Get(); }
    StateManager<GameState>& States() { return *m_states; }
    // The gems a won run adds for the blob's size: round-half-even of size × 20 × COIN_MUL_VALUE
    // in single precision.
    static int SizeBonus(float size);
    // False when the level could not be built; the run then cannot start.
    bool LevelReady() const { return m_levelReady; }

private:
    sq::Routine IEChangeSpeed(float target, float totalTime);
    sq::Routine IESwitchToFinishCamera(float delaySeconds);
    const sq::Template* PickLevelTemplate();
    // Picks, builds and initialises the run's level, falling back where the application allows.
    bool BuildLevel();

    // Runtime: a copy is a new controller, its state machine empty.
    sq::ResetOnCopy<std::unique_ptr<StateManager<GameState>>> m_states{
        sq::ResetOnCopyMade, [] { return std::make_unique<StateManager<GameState>>(&Gameplay::StateName); }};
    sq::ResetOnCopy<bool> m_finished{false};
    sq::ResetOnCopy<bool> m_levelReady{false};
    std::string m_levelRefusal; // why the last level was refused: the kind it may not hold
    sq::ResetOnCopy<float> m_speed{10.0f};
    sq::ResetOnCopy<int> m_levelNumber{1};
    sq::ResetOnCopy<sq::RoutineHandle> m_speedDown;
};
