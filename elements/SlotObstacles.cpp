/*
 * Resolves a contact to one slot of a row of columns, cubes or material blocks, and applies that
 * slot's own strength. The OnHit methods convert the touching part's position with SlotIndex,
 * using a width read from the first slot, then hurt the blob according to the slot's height or
 * value. Init brings the slots' looks in line with those numbers. CheckAuthored reports the
 * conditions the contact code depends on, such as a set first slot with a width; LintAuthored adds
 * problems that Init tolerates.
 */
#include "elements/SlotObstacles.h"

#include "elements/ElementFeedback.h"
#include "elements/Obstacles.h"
#include "platform/core/Random.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "player/Blob.h"
#include "player/BlobMuscle.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace sq;

SQ_REGISTER_COMPONENT(ColumnBox)
SQ_REGISTER_COMPONENT(BoxObstacle)
SQ_REGISTER_COMPONENT(CubeObstacle)
SQ_REGISTER_COMPONENT(MaterialObstacle)

int SlotIndex(const Transform& obstacle, const Vector3& worldPoint, float slotWidth, int slotCount,
              bool clamp)
{
    // Slots are centred on the obstacle's origin along its local x, with slot 0 at the low end for
    // a positive width. Four slots of width 1 span 4: local x 0.5 gives (0.5 + 2) / 4 * 4 = 2.5,
    // so slot 2. A border belongs to the higher slot, so x = 2 gives 4, which is -1 unclamped and
    // slot 3 clamped.
    const float span = slotWidth * static_cast<float>(slotCount);
    // Guards the division below; the negated test also turns a NaN width into -1.
    if (slotCount <= 0 || !(std::fabs(span) > 0.0f)) return -1;
    const float p = obstacle.InverseTransformPoint(worldPoint).x;
    const float f = std::floor((p + span * 0.5f) / span * static_cast<float>(slotCount));
    // Clamped while still a float, because converting a float that does not fit an int is
    // undefined.
    if (clamp) return static_cast<int>(std::clamp(f, 0.0f, static_cast<float>(slotCount - 1)));
    // The negated range test also rejects NaN, so the cast below only sees a valid slot.
    if (!(f >= 0.0f && f < static_cast<float>(slotCount))) return -1;
    return static_cast<int>(f);
}

namespace
{
Vector3 PartPosition(IPlayerCollider& collider)
{
    BlobMuscle* part = ElementFeedback::Part(collider);
    return part ? part->transform().Position() : Vector3(0.0f);
}

float ScaleX(const SceneObject* o)
{
    // A missing object counts as width 0, which SlotIndex answers with -1 and NoWidthProblem
    // reports.
    return o ? o->transform.LocalScale().x : 0.0f;
}

void NoWidthProblem(float w, const char* field, std::vector<AuthoredProblem>& out)
{
    if (!(w > 0.0f)) out.push_back({field, "the first slot has no width (local x scale 0 or no look)"});
}
} // namespace

// ---- ColumnBox

void ColumnBox::Fields(FieldVisitor& v)
{
    v.Field("boxCollider", boxCollider);
}

float ColumnBox::BoxWidth() const
{
    // The first child's scale stands for all boxes in the column; a column without children has
    // width 0.
    const Transform& t = transform();
    return t.ChildCount() > 0 ? t.GetChild(0)->LocalScale().x : 0.0f;
}

void ColumnBox::SetHeight(int h)
{
    // A negative height in the data would give the volume a negative size: it removes the column.
    m_height = std::max(h, 0);
    if (m_height == 0)
    {
        // Nothing in this method activates the object again, so a later positive height would not
        // bring a removed column back.
        Object()->SetActive(false);
        return;
    }
    Transform& t = transform();
    // Children are taken in order from the bottom up, so lowering the height hides the last ones
    // first.
    for (int k = 0; k < t.ChildCount(); ++k)
        t.GetChild(k)->Owner()->SetActive(k < m_height);
    const float w = BoxWidth();
    if (TriggerVolume* volume = boxCollider.Get())
    {
        // The centre sits at half the height so that the volume's bottom stays at y = 0. Width 0.5
        // and height 3 give a size of 0.5 by 1.5 by 0.5 centred at y = 0.75.
        volume->center = {0.0f, w * static_cast<float>(m_height) * 0.5f, 0.0f};
        volume->size = {w, w * static_cast<float>(m_height), w};
    }
}

// ---- BoxObstacle

void BoxObstacle::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("columns", columns);
    v.Field("heights", heights);
}

void BoxObstacle::CheckAuthored(std::vector<AuthoredProblem>& out) const
{
    if (columns.empty()) out.push_back({"columns", "no columns"});
    for (size_t i = 0; i < columns.size(); ++i)
        if (!columns[i]) out.push_back({"columns", "entry " + std::to_string(i) + " is not set"});
    // Only the first column's width is checked because OnHit uses it for the whole row.
    if (!columns.empty() && columns[0]) NoWidthProblem(columns[0]->BoxWidth(), "columns", out);
}

void BoxObstacle::LintAuthored(std::vector<AuthoredProblem>& out) const
{
    CheckAuthored(out);
    if (heights.size() > columns.size())
        out.push_back({"heights", std::to_string(heights.size()) + " heights for " +
                                      std::to_string(columns.size()) + " columns"});
    for (size_t i = 0; i < heights.size(); ++i)
        if (heights[i] < 0) out.push_back({"heights", "entry " + std::to_string(i) + " is negative"});
}

void BoxObstacle::Init()
{
    if (!AuthoredDataUsable()) return;
    // Stops at the shorter list: surplus heights are ignored, and columns without a height are
    // left as they are.
    for (size_t i = 0; i < std::min(columns.size(), heights.size()); ++i)
        columns[i]->SetHeight(heights[i]);
}

void BoxObstacle::OnHit(IPlayerCollider& collider)
{
    if (Inert()) return;
    // The first column is read unchecked, so the list must be non-empty with that entry set.
    // Without clamping, a part beside the row hits nothing.
    const int index = SlotIndex(transform(), PartPosition(collider), columns[0]->BoxWidth(),
                                static_cast<int>(columns.size()), false);
    if (index < 0) return;
    ColumnBox* column = columns[static_cast<size_t>(index)].Get();
    if (column->Height() < 1) return;
    if (Blob* blob = HitBlob(collider)) blob->Decrease(collider);
    // Each damaging contact costs the column one box: height 3 becomes 2 and the volume shrinks
    // with it, while height 1 becomes 0 and removes the column.
    column->SetHeight(column->Height() - 1);
    ElementFeedback::Sound("hit-01", 1.0f);
}

// ---- CubeObstacle

void CubeObstacle::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("cubes", cubes);
    v.Field("values", values);
}

void CubeObstacle::CheckAuthored(std::vector<AuthoredProblem>& out) const
{
    if (cubes.empty()) out.push_back({"cubes", "no cubes"});
    for (size_t i = 0; i < cubes.size(); ++i)
        if (!cubes[i]) out.push_back({"cubes", "entry " + std::to_string(i) + " is not set"});
    // OnHit indexes values with a slot number taken from the cube count, so a shorter list would
    // be read past its end.
    if (values.size() < cubes.size())
        out.push_back({"values", std::to_string(values.size()) + " values for " +
                                     std::to_string(cubes.size()) + " cubes; every cube needs one"});
    if (!cubes.empty() && cubes[0]) NoWidthProblem(ScaleX(cubes[0].Get()), "cubes", out);
}

void CubeObstacle::Init()
{
    if (!AuthoredDataUsable()) return;
    for (size_t i = 0; i < std::min(cubes.size(), values.size()); ++i)
        cubes[i]->SetActive(values[i] > 0);
}

void CubeObstacle::OnHit(IPlayerCollider& collider)
{
    if (Inert()) return;
    const int index = SlotIndex(transform(), PartPosition(collider), ScaleX(cubes[0].Get()),
                                static_cast<int>(cubes.size()), false);
    if (index < 0) return;
    // A reference, so the decrement below changes the stored value; once it reaches 0 this slot
    // does no more harm.
    int& value = values[static_cast<size_t>(index)];
    if (value < 1) return;
    if (Blob* blob = HitBlob(collider)) blob->Decrease(collider);
    --value;
    Transform& cube = cubes[static_cast<size_t>(index)]->transform;
    Tweens::LocalRotateEuler(cube, RandomTumble(), TUMBLE_SECONDS);
    Tweens::Scale(cube, 0.0f, TUMBLE_SECONDS);
}

// ---- MaterialObstacle

void MaterialObstacle::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("blockMaterials", blockMaterials);
    v.Field("values", values);
    v.Field("hited", hited);
    v.Field("boxCollider", boxCollider);
}

int MaterialObstacle::MinValue() const
{
    // An empty list gives INT_MAX, so callers that need a real strength must check for values
    // first, as LintAuthored does.
    int m = INT_MAX;
    for (int v : values)
        m = std::min(m, v);
    return m;
}

int MaterialObstacle::MostDemandingMinValue() const
{
    int m = INT_MAX;
    // A value above MAX_STRENGTH stands for a random strength that Init draws, so it counts here
    // as the highest possible draw. Values MAX_STRENGTH + 2 and MAX_STRENGTH + 4 therefore give
    // MAX_STRENGTH, where MinValue gives MAX_STRENGTH + 2.
    for (int v : values)
        m = std::min(m, std::min(v, MAX_STRENGTH));
    return m;
}

void MaterialObstacle::CheckAuthored(std::vector<AuthoredProblem>& out) const
{
    if (blockMaterials.empty()) out.push_back({"blockMaterials", "no slots"});
    for (size_t i = 0; i < blockMaterials.size(); ++i)
        if (!blockMaterials[i])
            out.push_back({"blockMaterials", "entry " + std::to_string(i) + " is not set"});
    if (values.size() < blockMaterials.size())
        out.push_back({"values", std::to_string(values.size()) + " values for " +
                                     std::to_string(blockMaterials.size()) + " slots; every slot needs one"});
    if (!blockMaterials.empty() && blockMaterials[0])
        NoWidthProblem(ScaleX(blockMaterials[0].Get()), "blockMaterials", out);
}

void MaterialObstacle::LintAuthored(std::vector<AuthoredProblem>& out) const
{
    CheckAuthored(out);
    if (!values.empty() && MinValue() < EMPTY_SLOT)
        out.push_back(
            {"values", std::to_string(MinValue()) + " is below -1, the smallest value (an empty slot)"});
    if (values.size() > blockMaterials.size())
        out.push_back({"values", std::to_string(values.size()) + " values for " +
                                     std::to_string(blockMaterials.size()) + " slots"});
}

void MaterialObstacle::Init()
{
    boxCollider = Object()->GetComponent<TriggerVolume>();
    if (!AuthoredDataUsable()) return;
    for (size_t i = 0; i < std::min(blockMaterials.size(), values.size()); ++i)
    {
        // The drawn strength replaces the authored value, so the look chosen below and the damage
        // in OnHit agree.
        if (values[i] > MAX_STRENGTH) values[i] = Random::RangeInclusive(0, MAX_STRENGTH);
        Transform& slot = blockMaterials[i]->transform;
        // Child k is the look for strength k: value 2 leaves only child 2 active, and a negative
        // value leaves none.
        for (int k = 0; k < slot.ChildCount(); ++k)
            slot.GetChild(k)->Owner()->SetActive(values[i] >= 0 && k == values[i]);
    }
}

void MaterialObstacle::OnHit(IPlayerCollider& collider)
{
    BlobMuscle* part = ElementFeedback::Part(collider);
    // Only body parts count, so other parts touch the wall without effect.
    if (!part || part->type != BlobType::Body || Inert()) return;
    // Clamping assigns a body beyond either end to the nearest slot, so -1 is left for a row
    // without slots or width.
    const int index = SlotIndex(transform(), part->transform().Position(), ScaleX(blockMaterials[0].Get()),
                                static_cast<int>(blockMaterials.size()), true);
    if (index < 0) return;
    const int s = values[static_cast<size_t>(index)];
    // An empty slot is a gap. Switching off the volume opens the whole obstacle, so the body is
    // not hurt by neighbouring slots on its way through.
    if (s < 0)
    {
        if (boxCollider) boxCollider->SetEnabled(false);
        return;
    }
    // Only the look is limited to the first hit; the damage and sound below repeat with each body
    // contact.
    if (!hited)
    {
        SceneObject* slot = blockMaterials[static_cast<size_t>(index)].Get();
        slot->SetActive(false);
        if (s < slot->transform.ChildCount())
        {
            Transform* look = slot->transform.GetChild(s);
            if (look->ChildCount() > 0)
            {
                Transform* broken = look->GetChild(0);
                // The broken look is moved out from under the slot, which was just hidden and
                // would hide it too. Passing true keeps its place in the world.
                broken->SetParent(&transform(), true);
                broken->Owner()->SetActive(true);
            }
        }
        hited = true;
    }
    // Both numbers rise with strength: strength 0 costs the blob 0.05 and passes 0.2 with the
    // sound, strength 2 costs 0.15 and passes 0.7.
    if (Blob* blob = part->GetBlob()) blob->Decrease(0.05f * static_cast<float>(s) + 0.05f);
    ElementFeedback::Sound("punch", 0.25f * static_cast<float>(s) + 0.2f);
}
