#pragma once
// The built-in shapes a MeshFilter names: plain meshes with outward normals and triangles clockwise
// as seen from outside, built once, at the first lookup, into a constant table.
//
// In their own space: "sphere" diameter 1; "cube" side 1; "cylinder" radius 0.5 from y -1 to 1;
// "capsule" radius 0.5, 2 high; "cone" base radius 0.5 at y -0.5, apex at y 0.5; "torus" round the
// y axis, ring radius 0.35, tube radius 0.15; "plane" 10 by 10 in x and z facing up; "quad" 1 by 1
// in x and y facing -z (towards a camera that looks along +z).

#include "platform/render/Mesh.h"

#include <string_view>

namespace sq
{
// The shared mesh of a built-in shape, or null for a name that is not one.
const Mesh* BuiltinShape(std::string_view name);
// The same round shape (sphere, capsule, torus) with about half its rows and columns, for where it is
// only a few pixels across; null for the other shapes and for meshes that are not built-in.
const Mesh* CoarseShape(const Mesh* shape);
} // namespace sq
