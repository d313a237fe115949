#pragma once
// Where the letters of a UIText go: lines split at '\n', the size shrunk (down to the text's
// minimum) until the block fits its rectangle, the block placed by the alignment. The renderer
// draws from it and the layout dump measures with it, so both agree on what the player sees.

#include "platform/ui/Rect.h"

#include <string>
#include <string_view>
#include <vector>

namespace sq
{
class Font;
class UIText;
class World;

struct UITextLine
{
    std::string_view text; // a view into the UIText's string
    float x;               // left end of the line, local units
    float baseline;
};

struct UITextBlock
{
    float size = 0.0f; // the font size used, local units
    Rect ink;          // the box the lines cover (ascent to descent), local units
    std::vector<UITextLine> lines;
};

// Lays `text` out in the local rectangle `r`; `out` is reused (no allocation once it has room).
void LayoutText(const UIText& text, const Font& font, const Rect& r, UITextBlock& out);

// The font of a text resource path (empty: the default font), loaded once per world.
const Font& UIFont(World& world, const std::string& path);
} // namespace sq
