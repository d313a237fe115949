#pragma once
// Placement of a scene object: local pose relative to the parent, world pose derived and cached.
// Parenting keeps the world pose unless asked otherwise; children keep their sibling order.

#include "platform/math/Math.h"

#include <string>
#include <vector>

namespace sq
{
class SceneObject;

class Transform
{
public:
    explicit Transform(SceneObject* owner) : m_owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject* Owner() const { return m_owner; }
    Transform* Parent() const { return m_parent; }
    // worldPositionStays: keep the world pose (true) or keep the local values (false).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const { return m_children.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& Children() const { return m_children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    // Finds a descendant by a slash-separated path of names ("Body/Head").
    Transform* Find(const std::string& path) const;
    bool IsChildOf(const Transform* ancestor) const;

    const Vector3& LocalPosition() const { return m_localPosition; }
    const Quaternion& LocalRotation() const { return m_localRotation; }
    const Vector3& LocalScale() const { return m_localScale; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    Vector3 LocalEulerAngles() const { return sq::EulerAngles(m_localRotation); }
    void SetLocalEulerAngles(const Vector3& deg) { SetLocalRotation(Euler(deg)); }

    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 EulerAngles() const { return sq::EulerAngles(Rotation()); }

    Vector3 Forward() const { return Rotate(Rotation(), VEC3_FORWARD); }
    Vector3 Up() const { return Rotate(Rotation(), VEC3_UP); }
    Vector3 Right() const { return Rotate(Rotation(), VEC3_RIGHT); }

    const Matrix4x4& LocalToWorld() const;
    // Changes whenever the world pose may have changed since LocalToWorld() was last read, so that
    // what is derived from the pose can be kept until then.
    uint32_t PoseVersion() const { return m_poseVersion; }
    Matrix4x4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
    Vector3 TransformPoint(const Vector3& p) const { return sq::TransformPoint(LocalToWorld(), p); }
    Vector3 InverseTransformPoint(const Vector3& p) const { return sq::TransformPoint(WorldToLocal(), p); }
    Vector3 TransformDirection(const Vector3& d) const { return Rotate(Rotation(), d); }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Rotate(Inverse(Rotation()), d); }
    Vector3 TransformVector(const Vector3& v) const { return sq::TransformVector(LocalToWorld(), v); }

    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = VEC3_UP);
    void Translate(const Vector3& delta) { SetPosition(Position() + delta); }

private:
    friend class SceneObject;
    friend class World;
    void MarkDirty();
    void DetachFromParent();

    SceneObject* m_owner;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    // Walks over m_children in progress that call out to components (activation): children may
    // be added then, but not removed or moved.
    int m_childWalks = 0;
    Vector3 m_localPosition{0.0f};
    Quaternion m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_localScale{1.0f};
    mutable Matrix4x4 m_localToWorld{1.0f};
    mutable Quaternion m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool m_dirty = true;
    uint32_t m_poseVersion = 0;
};
} // namespace sq
