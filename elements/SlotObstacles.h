#pragma once
// Obstacles that are rows of slots across the road: only the slot under the touching part reacts.
// Slots are n equal bands of width w side by side, centred on the obstacle's local x = 0 and
// numbered from the negative x side; w is the local x scale of the first slot's look.

#include "level/Element.h"
#include "level/PatternCensus.h"
#include "platform/physics/TriggerVolume.h"

// The slot under a world point: -1 outside [0, n) unless `clamp`, and -1 when there are no slots
// or they have no width.
int SlotIndex(const sq::Transform& obstacle, const sq::Vector3& worldPoint, float slotWidth, int slotCount,
              bool clamp);

// One column of stacked boxes; child k is box k from the bottom.
class ColumnBox : public sq::ComponentT<ColumnBox>
{
public:
    static constexpr const char* TYPE = "ColumnBox";
    sq::Ref<sq::TriggerVolume> boxCollider;

    void Fields(sq::FieldVisitor& v) override;
    int Height() const { return m_height; }
    // Shows the lowest h boxes and fits the volume around them; 0 (or less) removes the column.
    void SetHeight(int h);
    void Increase() { SetHeight(m_height + 1); }
    void Decrease() { SetHeight(m_height - 1); }
    // Local x scale of the first box, or 0 without one.
    float BoxWidth() const;

private:
    int m_height = 0;
};

class BoxObstacle : public sq::ComponentT<BoxObstacle, Element>
{
public:
    static constexpr const char* TYPE = "BoxObstacle";
    std::vector<sq::Ref<ColumnBox>> columns;
    std::vector<int> heights; // starting height of each column

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
    void CheckAuthored(std::vector<AuthoredProblem>& out) const override;
    void LintAuthored(std::vector<AuthoredProblem>& out) const override;
};

class CubeObstacle : public sq::ComponentT<CubeObstacle, Element>
{
public:
    static constexpr const char* TYPE = "CubeObstacle";
    static constexpr float TUMBLE_SECONDS = 0.5f;
    std::vector<sq::Ref<sq::SceneObject>> cubes;
    std::vector<int> values; // hits left per cube; below 1 the cube is not there

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
    void CheckAuthored(std::vector<AuthoredProblem>& out) const override;
};

// Blocks of three strengths that only the body can push through, each push costing size.
class MaterialObstacle : public sq::ComponentT<MaterialObstacle, Element>, public IStrengthBlock
{
public:
    static constexpr const char* TYPE = "MaterialObstacle";
    static constexpr int EMPTY_SLOT = -1;
    static constexpr int MAX_STRENGTH = 2;
    std::vector<sq::Ref<sq::SceneObject>> blockMaterials; // child k of a slot: the look of strength k
    std::vector<int> values; // -1 empty, 0..2 strength, above 2 a random strength each run
    bool hited = false;
    sq::Ref<sq::TriggerVolume> boxCollider; // found at Init

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
    void CheckAuthored(std::vector<AuthoredProblem>& out) const override;
    void LintAuthored(std::vector<AuthoredProblem>& out) const override;
    int MinValue() const override;
    int MostDemandingMinValue() const override;
    int ValueCount() const override { return static_cast<int>(values.size()); }
};
