#pragma once
// The heads-up display of a run: the progress bar (a runner marker on a track with the level's
// number at its start and the next one at its end), the number of the level being played, and
// the three key slots that pop up when a key is picked up.

#include "platform/scene/Component.h"

namespace sq
{
class UIRect;
class UIText;
class UIGroup;
class UIPicture;
} // namespace sq

class Hud : public sq::ComponentT<Hud>
{
public:
    static constexpr const char* TYPE = "Hud";
    // How far the marker travels along the track, in the HUD's units.
    static constexpr float MARKER_TRAVEL = 610.0f;
    static constexpr int KEY_SLOTS = 3;

    // The marker; its parent object is the whole progress bar.
    sq::Ref<sq::UIRect> progressArrow;
    // The track filled up to the marker; optional.
    sq::Ref<sq::UIPicture> progressFill;
    sq::Ref<sq::UIText> levelProgressText;
    sq::Ref<sq::UIText> startLevelText;
    sq::Ref<sq::UIText> endLevelText;
    // Children 1..3 are the key slots; child 0 of a slot is its owned-key icon.
    sq::Ref<sq::UIGroup> keyGroup;

    void Fields(sq::FieldVisitor& v) override;

    // The marker's x for a fraction of the level run: clamped, so it never leaves the track.
    static float MarkerX(float fraction);
    // Puts the marker at that fraction of the level; its y stays as laid out.
    void SetProgress(float fraction);
    // The level being played, shown in the middle and at both ends of the track.
    void SetLevel(int level);
    void SetProgressVisible(bool visible);
    bool ProgressVisible() const;
    // Shows `keys` owned slots and pops the newest one, then fades the slots out again.
    void ShowKeyAmount(int keys);
};
