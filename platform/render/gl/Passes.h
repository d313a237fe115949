#pragma once
// The passes of a frame, each in its own file, in the order the renderer runs them per camera:
// clear, the UI's occluders, opaque meshes, sky, ground shadows, particles, transparent meshes and
// 3D text; then the UI once over all cameras. A pass only executes its draw lists; each leaves depth writes
// on, blending and scissoring off, and sets every other state it relies on.

namespace sq
{
class GlDevice;
struct CameraLists;
struct UiLists;

// SkyPass.cpp: the camera's clear, and the gradient behind what the opaque pass left uncovered.
void ClearCamera(const CameraLists& camera);
void DrawSkyPass(GlDevice& device, const CameraLists& camera);
// OpaquePass.cpp
void DrawOpaquePass(GlDevice& device, const CameraLists& camera);
// ShadowPass.cpp
void DrawShadowPass(GlDevice& device, const CameraLists& camera);
// ParticlePass.cpp
void DrawParticlePass(GlDevice& device, const CameraLists& camera);
// TransparentPass.cpp: transparent meshes far to near, then 3D text.
void DrawTransparentPass(GlDevice& device, const CameraLists& camera);
// UiPass.cpp: the UI's occluders into depth only (after a camera's clear), and the UI itself.
void DrawUiOccluders(GlDevice& device, const UiLists& ui);
void DrawUiPass(GlDevice& device, const UiLists& ui);
} // namespace sq
