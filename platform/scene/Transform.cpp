/*
 * Stores each transform's pose relative to its parent and works out the world pose only when it is
 * read. Setters write the local values and mark the subtree dirty; LocalToWorld then rebuilds the
 * cached matrix and rotation, parents first. World-space setters convert their argument into the
 * parent's space and go through the local setters. SetParent relinks the tree, optionally rewrites
 * the local values to hold the world pose, and last of all tells the owner, which updates scene
 * and activity.
 */
#include "platform/scene/Transform.h"

#include "platform/core/Assert.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <algorithm>

namespace sq
{
// The early return relies on LocalToWorld cleaning the parent before the child. Caching a child's
// pose while its parent stayed dirty would leave that child stale after the next move.
void Transform::MarkDirty()
{
    // A clean child implies clean ancestors, so a dirty transform's subtree is already dirty.
    if (m_dirty) return;
    m_dirty = true;
    // Only a clean pose has been read; until it is read again, further changes need no new number.
    ++m_poseVersion;
    for (Transform* c : m_children)
        c->MarkDirty();
}

const Matrix4x4& Transform::LocalToWorld() const
{
    if (m_dirty)
    {
        Matrix4x4 local = TRS(m_localPosition, m_localRotation, m_localScale);
        if (m_parent)
        {
            // The local matrix applies first, then the parent's. With an unrotated parent at x 10
            // with scale 2, a child at local x 1 lands at 10 + 2 * 1 = 12.
            m_localToWorld = m_parent->LocalToWorld() * local;
            // Kept apart from the matrix, whose axes also carry scale.
            m_worldRotation = m_parent->Rotation() * m_localRotation;
        }
        else
        {
            m_localToWorld = local;
            m_worldRotation = m_localRotation;
        }
        m_dirty = false;
    }
    return m_localToWorld;
}

Vector3 Transform::Position() const
{
    return Vector3(LocalToWorld()[3]);
}

Quaternion Transform::Rotation() const
{
    // Called for its side effect of refreshing m_worldRotation.
    LocalToWorld();
    return m_worldRotation;
}

Vector3 Transform::LossyScale() const
{
    // Multiplies axis by axis and ignores rotation, so under a rotated parent with uneven scale
    // the result is only approximate.
    Vector3 s = m_localScale;
    for (Transform* p = m_parent; p; p = p->m_parent)
        s *= p->m_localScale;
    return s;
}

void Transform::SetLocalPosition(const Vector3& p)
{
    m_localPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q)
{
    // Kept at unit length so that products down the tree do not pick up scale.
    m_localRotation = glm::normalize(q);
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s)
{
    m_localScale = s;
    MarkDirty();
}

void Transform::SetPosition(const Vector3& p)
{
    if (m_parent)
        SetLocalPosition(m_parent->InverseTransformPoint(p));
    else
        SetLocalPosition(p);
}

void Transform::SetRotation(const Quaternion& q)
{
    if (m_parent)
        SetLocalRotation(Inverse(m_parent->Rotation()) * q);
    else
        SetLocalRotation(q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q)
{
    SetRotation(q);
    SetPosition(p);
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp)
{
    Vector3 dir = worldTarget - Position();
    // A zero result means there is no direction to face, and the rotation is left as it was.
    if (Normalize(dir) != VEC3_ZERO) SetRotation(LookRotation(dir, worldUp));
}

// Only cuts the link. Marking the pose dirty and telling the owner is left to SetParent.
void Transform::DetachFromParent()
{
    if (!m_parent) return;
    SQ_ASSERT(m_parent->m_childWalks == 0,
              "a child was detached while its parent's children are being walked");
    auto& sib = m_parent->m_children;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    m_parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    if (parent == m_parent) return;
    if (parent && parent->IsChildOf(this)) return; // would make a cycle
    // Read before relinking, since afterwards they would be computed through the new parent.
    // Reading also cleans the pose, so the MarkDirty below does not return early.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();
    DetachFromParent();
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    if (worldPositionStays)
    {
        if (parent)
        {
            m_localPosition = parent->InverseTransformPoint(worldPos);
            m_localRotation = glm::normalize(Inverse(parent->Rotation()) * worldRot);
            Vector3 ps = parent->LossyScale();
            // World scale 6 under a parent scale of 2 gives 3. An axis where the parent's scale is
            // 0 gets 0 instead of a division by zero.
            m_localScale =
                Vector3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                        ps.z != 0 ? worldScale.z / ps.z : 0.0f);
        }
        else
        {
            m_localPosition = worldPos;
            m_localRotation = worldRot;
            m_localScale = worldScale;
        }
    }
    MarkDirty();
    m_owner->world().TouchTree();
    // Comes last because it can run Awake on components, which should see the finished links and a
    // pose marked dirty.
    m_owner->OnParentChanged();
}

int Transform::GetSiblingIndex() const
{
    if (!m_parent) return m_owner->RootIndex();
    auto& sib = m_parent->m_children;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index)
{
    // Roots have no parent list to reorder, so the call does nothing for them.
    if (!m_parent) return;
    SQ_ASSERT(m_parent->m_childWalks == 0, "a child was moved while its parent's children are being walked");
    auto& sib = m_parent->m_children;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // The index counts after this child is taken out: moving A to 1 in A, B, C gives B, A, C. A
    // negative or too large index puts it at the end.
    if (index < 0 || index >= static_cast<int>(sib.size()))
        sib.push_back(this);
    else
        sib.insert(sib.begin() + index, this);
    m_owner->world().TouchTree();
}

Transform* Transform::Find(const std::string& path) const
{
    const Transform* cur = this;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty parts are skipped, so "Body//Arm/" finds the same child as "Body/Arm", and an
        // empty path gives this transform.
        if (!part.empty())
        {
            const Transform* next = nullptr;
            // The first child with the name wins and there is no going back: if the rest of the
            // path is missing under it, a later sibling of the same name is not tried.
            for (Transform* c : cur->m_children)
                if (c->m_owner->name == part)
                {
                    next = c;
                    break;
                }
            if (!next) return nullptr;
            cur = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* ancestor) const
{
    // Starts at this transform, so it counts as its own child; SetParent relies on that to refuse
    // parenting to itself.
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == ancestor) return true;
    return false;
}
} // namespace sq
