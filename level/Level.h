#pragma once
// A level: the chain of track sections below this object. Set-up chains the sections end to end,
// appends the finish section and builds them; each frame of a run advances the travelled distance
// along the current section and places the character on it, stepping to the next section when the
// current one is used up. The run that drives the level is reached through ILevelHost.

#include "core/GameConstanst.h"
#include "level/EnvironmentTheme.h"
#include "level/LevelPart.h"
#include "platform/scene/Component.h"

#include <string>
#include <vector>

class EnvironmentPart;
class ILevelHost;

class Level : public sq::ComponentT<Level>
{
public:
    static constexpr const char* TYPE = "Level";
    // The section template appended as the last section, when the resource exists.
    static constexpr const char* FINISH_LINE = "FinishLine";
    static constexpr float FOG_NEAR_SECONDS = 4.0f;

    std::vector<sq::Ref<LevelPart>> levelParts; // active sections in tree order, found at set-up
    EnvironmentTheme theme = EnvironmentTheme::PurpleCity;
    int iPath = 0;                                          // index of the current section
    float travelDistance = GameConstanst::StartPosition;    // inside the current section
    float totalPartTravelDistance = 0.0f;                   // lengths of the sections left behind
    std::vector<sq::Ref<EnvironmentPart>> environmentParts; // every scenery piece, inactive included

    void Fields(sq::FieldVisitor& v) override;

    LevelPart* CurrentPart() const;
    float Width() const { return LevelPart::WIDTH; }
    float TravelDistance() const { return travelDistance; }
    float TravelTime() const;
    float GlobalTravelDistance() const { return totalPartTravelDistance + travelDistance; }
    // Total length for the progress bar: the sections that count toward progress.
    float Length() const { return m_length; }
    // True once Init has set the level up.
    bool Ready() const { return m_ready; }

    // Sets the level up for a run. Refuses (false, one error line naming the level and the
    // section) a level whose sections cannot be built; such a level never moves.
    bool Init();
    // One frame of travel at the host's speed.
    void DoFrame();
    // Moves the runner back inside the current section.
    void ThrowBack(float distance);
    // Chains the sections end to end and applies the theme to the scenery.
    void ValidateLevelPart();
    void ManualInit() { ValidateLevelPart(); }
    // Any theme but Water.
    void RandomTheme();
    void RefreshEnvironment();

    // Checks the authored sections without changing anything; false with a one-line reason.
    bool Validate(std::string& error) const;

private:
    void CollectParts();
    void PlaceCharacter(ILevelHost* host, LevelPart& part, float t);
    std::string SectionName(const LevelPart& part) const;

    float m_length = 0.0f;
    bool m_ready = false;
};
