#pragma once
// Small pieces the element kinds share: sounds by clip name, the collection effects that outlive
// their element, and reading the blob part behind a contact.

#include <string_view>

class Blob;
class BlobMuscle;
class IPlayerCollider;

namespace sq
{
class SceneObject;
}

namespace ElementFeedback
{
// How long a collection effect plays under the tag pool before it is thrown away.
constexpr float EFFECT_SECONDS = 5.0f;

void Sound(std::string_view key, float volume);
// Moves the effect under the tag pool's object (it survives its element), keeping its world
// placement, and shows it; it is destroyed EFFECT_SECONDS later.
void ReleaseEffect(sq::SceneObject* effect);
// The blob part behind a contact, or null for any other collider.
BlobMuscle* Part(IPlayerCollider& collider);
// The part's own blob, or null.
Blob* PartBlob(IPlayerCollider& collider);
} // namespace ElementFeedback
