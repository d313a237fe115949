#pragma once
// The track sections that are not roads. AirLine flies from the end of one section to the start
// of the next along a height curve; FinishLine, the plain finish, flies over a row of gates in
// bubble mode and meets the win trigger; FinishLinePlus, the bonus finish, shows bonus balloons
// that raise the multiplier when passed through their centre and start the landing otherwise.

#include "level/LevelPart.h"
#include "platform/math/Curve.h"
#include "platform/render/Renderers.h"

#include <vector>

class GateElement;
class BonusCoinElement;

// The flight point shared by the three: straight from `from` to `to` in x and z; in y the slope
// from one to the other plus the curve's bump, with t itself (not clamped) in both height terms.
sq::Vector3 FlightPoint(const sq::Vector3& from, const sq::Vector3& to, const sq::Curve& curve, float height,
                        float t);

class AirLine : public sq::ComponentT<AirLine, LevelPart>
{
public:
    static constexpr const char* TYPE = "AirLine";
    float length = 100.0f;
    sq::Curve flyCurve;
    float flyHeight = 3.0f;
    sq::Vector3 flyingPosition{0.0f};

    void Fields(sq::FieldVisitor& v) override;
    // Lines up the section's elements along the flight, from 20 % to 80 % of it.
    void Init() override;
    sq::Vector3 GetPointAtTime(float t) override;
    sq::Quaternion GetDirectionAtTime(float t) override;
    float Length() const override { return length; }
    sq::Vector3 EndPoint() const override;
    sq::Vector3 OutDirection() const override;
    bool IsAirLine() const override { return true; }
    void Enter() override;
    bool Validate(std::string& problem) const override;

private:
    // The next section's start; without one, where this section ends.
    sq::Vector3 Target() const;
};

// What the two finishes share: a straight flight of `length` along the section's own forward
// axis, over `flyCurve` scaled by `flyHeight`.
class FinishFlight : public sq::ComponentKind<FinishFlight, LevelPart>
{
public:
    sq::Curve flyCurve;
    float flyHeight = 3.0f;
    float length = 10.0f;
    sq::Vector3 flyingPosition{0.0f}; // the last point asked for

    void Fields(sq::FieldVisitor& v) override;
    sq::Vector3 GetPointAtTime(float t) override;
    sq::Quaternion GetDirectionAtTime(float t) override;
    float Length() const override { return length; }
    sq::Vector3 EndPoint() const override;
    sq::Vector3 OutDirection() const override;
    bool Validate(std::string& problem) const override;
};

class FinishLine : public sq::ComponentT<FinishLine, FinishFlight>
{
public:
    static constexpr const char* TYPE = "FinishLine";
    static constexpr int MIN_GATES = 5;
    sq::Ref<sq::SceneObject> winTrigger;
    std::vector<sq::Ref<GateElement>> elements; // the gates, inactive ones included, found at Init
    int amount = MIN_GATES;                     // how many gates this run uses

    void Fields(sq::FieldVisitor& v) override;
    // Chooses the gates and places the win trigger at the last one used.
    void Init() override;
    bool IsAirLine() const override { return true; }
    bool CountsTowardProgress() const override { return false; }
    // Shows the chosen gates and turns the blob into a bubble.
    void Enter() override;
};

class FinishLinePlus : public sq::ComponentT<FinishLinePlus, FinishFlight>
{
public:
    static constexpr const char* TYPE = "FinishLinePlus";
    float minFogDistance = 20.0f; // balloons nearer than this are opaque
    float maxFogDistance = 25.0f; // and invisible beyond this
    std::vector<sq::Ref<BonusCoinElement>> bonusElements;
    bool active = false;
    // Balloon layout: balloon i sits start + i·spacing along the flight, rise·i above the line a
    // centred blob's head follows, in colours[i] with its label in textColors[i] (both repeat).
    std::vector<sq::Color> colors;
    std::vector<sq::Color> textColors;
    float start = 25.0f;
    float spacing = 5.0f;
    float rise = 0.3f;

    FinishLinePlus() { UseUpdate(); }

    void Fields(sq::FieldVisitor& v) override;
    // Lays the balloons out along the flight and hides them until the section is entered.
    void Init() override;
    bool IsAirLine() const override { return false; }
    void Enter() override;
    void Exit() override { active = false; }
    void Update() override;
    // Layout problems for the content checker.
    void LintLayout(std::vector<std::string>& problems) const;
    // Head-point height above the section's line at which balloon i sits.
    static constexpr float HEAD_POINT_HEIGHT = 0.5f;
};
