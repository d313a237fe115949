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
