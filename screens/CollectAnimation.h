#pragma once
// Gems flying to a counter: a burst of icons explodes around the component, then the icons fly one
// after another to the target, each arrival reported with its fraction (0 first, 1 last) so a
// caller can count a number up, and the end reported. The first child is the icon template.
//
// Distances are in UI metres of 100 canvas units, so a move speed of 10 crosses the 1080-unit
// layout box in about a second, whatever the window's pixels.

#include "platform/scene/Component.h"
#include "platform/ui/UIEvent.h"

#include <functional>
#include <vector>

class CollectAnimation : public sq::ComponentT<CollectAnimation>
{
public:
    static constexpr const char* TYPE = "CollectAnimation";
    static constexpr float EXPLODE_TIME = 0.6f;
    static constexpr float ARRIVAL_SPACING = 0.08f;
    static constexpr float COMPLETE_SPACING = 0.05f;
    static constexpr float CANVAS_UNITS_PER_METRE = 100.0f;

    sq::Ref<sq::SceneObject> target;
    int amount = 10;
    float radius = 10.0f; // canvas units
    bool autoStart = false;
    float moveSpeed = 1000.0f;
    float delay = 0.0f;
    sq::UIEvent<> completeEvent;
    sq::UIEvent<float> stepEvent;
    std::vector<sq::Ref<sq::SceneObject>> icons;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;

    // Starts the burst; `speed` in UI metres per second.
    void Collect(std::function<void()> onComplete, std::function<void(float)> onStep, float speed);
    // Seconds the flight to the target takes at `speed`, measured now.
    float TravelSeconds(float speed) const;
    // The arrival fraction of icon i of n.
    static float Fraction(int i, int n)
    {
        return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 1.0f;
    }
    bool Running() const { return m_running; }

private:
    bool m_running = false;
};
