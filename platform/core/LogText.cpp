#include "platform/core/LogText.h"

#include "platform/json/SafeJson.h"

#include <fmt/format.h>

namespace sq
{
namespace
{
// Length of the well-formed UTF-8 sequence at the start of `text`, 0 when it is not one.
size_t SequenceLength(std::string_view text)
{
    if (text.empty()) return 0;
    unsigned char c = (unsigned char)text[0];
    size_t length = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || text.size() < length) return 0;
    return SafeJson::FindInvalidUtf8(text.substr(0, length)) == std::string_view::npos ? length : 0;
}

// Decodes a well-formed sequence of `length` bytes (as SequenceLength found it).
char32_t CodePoint(std::string_view text, size_t length)
{
    const auto byte = [&](size_t i) { return char32_t((unsigned char)text[i]); };
    switch (length)
    {
    case 1:
        return byte(0);
    case 2:
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
               (byte(3) & 0x3F);
    }
}

// Characters that are invisible or move text around: a quoted name holding one could hide or
// reorder what a reader sees, and U+2028/U+2029 end lines for some JSON-lines readers. The
// format characters (Cf), the line and paragraph separators (Zl, Zp) and the bidi controls.
bool Invisible(char32_t c)
{
    struct Range
    {
        char32_t first, last;
    };
    static constexpr Range RANGES[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Range& r : RANGES)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

void Escape(std::string& out, unsigned char c)
{
    switch (c)
    {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        out += fmt::format("\\x{:02x}", c);
    }
}
} // namespace

std::string LogText::Clean(std::string_view text, size_t maxBytes)
{
    // Room for the note about the cut and for the last character's escape, so that the whole line
    // stays within maxBytes.
    constexpr size_t RESERVE = 40;
    const size_t budget = maxBytes > RESERVE ? maxBytes - RESERVE : 1;
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    size_t i = 0;
    while (i < text.size())
    {
        const size_t before = out.size();
        const size_t length = SequenceLength(text.substr(i));
        const unsigned char c = (unsigned char)text[i];
        if (length == 0)
            Escape(out, c); // not UTF-8
        else if (length == 1 && (c < 0x20 || c == 0x7F))
            Escape(out, c);
        else if (length == 2 && c == 0xC2 && (unsigned char)text[i + 1] < 0xA0)
            out += fmt::format("\\u{:04x}", (unsigned char)text[i + 1]); // C1 controls, U+0080 to U+009F
        else if (length >= 2 && Invisible(CodePoint(text.substr(i), length)))
        {
            const char32_t cp = CodePoint(text.substr(i), length);
            out +=
                cp > 0xFFFF ? fmt::format("\\U{:08x}", uint32_t(cp)) : fmt::format("\\u{:04x}", uint32_t(cp));
        }
        else
            out.append(text.substr(i, length));
        if (out.size() > budget && i + std::max<size_t>(length, 1) < text.size())
        {
            out.resize(before);
            out += fmt::format(" ... (+{} bytes)", text.size() - i);
            return out;
        }
        i += std::max<size_t>(length, 1);
    }
    return out;
}
} // namespace sq
