#pragma once
// A row of level dots grouped in chapters: the chapter of the current level, its passed levels,
// the current one and the ones ahead, the chapter's last dot special, and a line filled up to
// the current dot. Computed once, when first shown.
//
// A dot has five children by position: 0 ahead marker, 1 passed marker, 2 current marker,
// 3 the number (holds a text), 4 the special marker shown instead of the number.

#include "core/GameEvent.h"
#include "platform/scene/Component.h"

#include <any>

namespace sq
{
class UIGroup;
class UIPicture;
} // namespace sq

class LevelBar : public sq::ComponentT<LevelBar>
{
public:
    static constexpr const char* TYPE = "LevelBar";

    sq::Ref<sq::UIGroup> canvasGroup;
    sq::Ref<sq::SceneObject> dotGroup;
    sq::Ref<sq::UIPicture> fill;
    int startAppearLevel = 1;
    int dotAmount = 1;
    int chapterIndex = 0;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Lays the bar out for `level`.
    void Init(int level);

    enum DotStatus
    {
        Ahead = 0,
        Passed = 1,
        Current = 2
    };

private:
    void OnLevelEvent(GameEvent event, sq::Component*, const std::any&);
};
