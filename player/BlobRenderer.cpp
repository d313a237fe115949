#include "player/BlobRenderer.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "player/BlobMuscle.h"

using namespace sq;

SQ_REGISTER_COMPONENT(BlobRenderer)

void BlobRenderer::Fields(FieldVisitor& v)
{
    // "type" already names the component in a template entry.
    v.Field("blobType", type);
}

void BlobRenderer::Awake()
{
    m_baseScale = transform().LocalScale();
}

void BlobRenderer::LateUpdate()
{
    if (BlobMuscle* muscle = m_muscle.Get())
        transform().SetLocalScale(m_baseScale * muscle->transform().LocalScale().x);
}

void BlobRenderer::Hide()
{
    Object()->SetActive(false);
}

void BlobRenderer::Show()
{
    Object()->SetActive(true);
}

void BlobRenderer::Follow(BlobMuscle* muscle)
{
    // A visual below its own part already scales with it.
    if (muscle && transform().IsChildOf(&muscle->transform())) muscle = nullptr;
    m_muscle = muscle;
}
