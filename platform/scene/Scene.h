#pragma once
// A loaded screen scene: a name and its root objects in order.

#include <string>
#include <vector>

namespace sq
{
class SceneObject;

class Scene
{
public:
    explicit Scene(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }
    const std::vector<SceneObject*>& Roots() const { return m_roots; }
    bool Loaded() const { return m_loaded; }
    bool IsPrototype() const { return m_prototype; }

private:
    friend class World;
    friend class SceneLoader;
    friend class SceneObject;
    std::string m_name;
    std::vector<SceneObject*> m_roots;
    bool m_loaded = false;
    bool m_prototype = false; // holds template originals; nothing in it is ever active
};
} // namespace sq
