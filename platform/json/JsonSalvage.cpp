/*
 * Rebuilds a readable JSON object from damaged text. Object walks the top level with StringEnd and
 * ValueEnd, which find where a piece ends without judging it; SafeJson then decides whether the
 * piece is sound. A bad piece is left out and the walk goes on behind it. From
 * {"a":1,"b":tru,"c":[1,x,3]} comes {"a":1,"c":[1,3]}.
 */
#include "platform/json/JsonSalvage.h"

#include "platform/json/SafeJson.h"

#include <fmt/format.h>
#include <set>

namespace sq
{
namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t SkipSpace(std::string_view text, size_t i)
{
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

// End (one past the closing quote) of the string that opens at `i`, or npos when it never closes.
size_t StringEnd(std::string_view text, size_t i)
{
    for (size_t k = i + 1; k < text.size(); ++k)
    {
        // The byte after a backslash is skipped unseen, so an escaped quote does not close the
        // string, while a quote after an escaped backslash does.
        if (text[k] == '\\')
            ++k;
        else if (text[k] == '"')
            return k + 1;
    }
    return std::string_view::npos;
}

// End of the value that starts at `i`: a string, a bracketed container (strings inside honoured;
// the rest of the text when it never closes) or a bare scalar up to the next delimiter.
size_t ValueEnd(std::string_view text, size_t i)
{
    if (i >= text.size()) return i;
    char c = text[i];
    if (c == '"')
    {
        size_t end = StringEnd(text, i);
        return end == std::string_view::npos ? text.size() : end;
    }
    if (c == '[' || c == '{')
    {
        // One counter serves both kinds of bracket, so [1} ends at the brace; the mismatch is left
        // for the parser to refuse.
        int depth = 0;
        for (size_t k = i; k < text.size(); ++k)
        {
            char d = text[k];
            if (d == '"')
            {
                size_t end = StringEnd(text, k);
                if (end == std::string_view::npos) return text.size();
                // The loop's own ++k then lands just past the closing quote.
                k = end - 1;
            }
            else if (d == '[' || d == '{')
                ++depth;
            else if ((d == ']' || d == '}') && --depth == 0)
                return k + 1;
        }
        return text.size();
    }
    size_t k = i;
    while (k < text.size() && text[k] != ',' && text[k] != '}' && text[k] != ']' && !IsSpace(text[k]))
        ++k;
    return k;
}

bool ReadsAlone(std::string_view value)
{
    return bool(SafeJson::ParseOrdered(value));
}

// The elements of a damaged array that read on their own, as a clean array text.
std::string SalvageArray(std::string_view array, size_t& dropped)
{
    std::string out = "[";
    // `array` must begin with its bracket, so the scan starts at 1. Nested containers are kept or
    // dropped whole.
    size_t i = SkipSpace(array, 1);
    while (i < array.size() && array[i] != ']')
    {
        // ValueEnd returns `i` itself at a comma or stray brace, and without the step below the
        // loop would never end. In [1,,2] the second comma is dropped as one entry and [1,2]
        // remains.
        size_t end = ValueEnd(array, i);
        if (end == i) end = i + 1; // a stray byte: step over it
        std::string_view element = array.substr(i, end - i);
        if (ReadsAlone(element))
        {
            if (out.size() > 1) out += ',';
            out.append(element);
        }
        else
            ++dropped;
        i = SkipSpace(array, end);
        if (i < array.size() && array[i] == ',') i = SkipSpace(array, i + 1);
    }
    // The bracket is added even where the source was cut off before its own.
    return out + "]";
}
} // namespace

std::string JsonSalvage::Object(std::string_view text, std::vector<std::string>* problems)
{
    auto note = [problems](std::string p)
    {
        if (problems) problems->push_back(std::move(p));
    };
    if (text.size() > MAX_TEXT_BYTES)
    {
        note(fmt::format("{} bytes: too large to search for fields", text.size()));
        return {};
    }
    std::string out;
    std::set<std::string> seen;
    size_t i = SkipSpace(text, 0);
    if (i < text.size() && text[i] == '{') ++i;
    while (i < text.size())
    {
        i = SkipSpace(text, i);
        if (i >= text.size() || text[i] == '}') break;
        if (text[i] != '"')
        {
            // Not a member name: go on after the next comma.
            size_t comma = text.find(',', i);
            if (comma == std::string_view::npos) break;
            i = comma + 1;
            continue;
        }
        size_t keyEnd = StringEnd(text, i);
        if (keyEnd == std::string_view::npos) break;
        std::string_view key = text.substr(i, keyEnd - i);
        size_t colon = SkipSpace(text, keyEnd);
        if (colon >= text.size() || text[colon] != ':')
        {
            i = keyEnd;
            continue;
        }
        size_t start = SkipSpace(text, colon + 1);
        size_t end = ValueEnd(text, start);
        std::string_view value = text.substr(start, end - start);
        // Moving on before the member is judged lets each `continue` below resume behind it.
        i = SkipSpace(text, end);
        if (i < text.size() && text[i] == ',') ++i;

        auto name = SafeJson::Parse(key);
        if (!name || !name.value->is_string())
        {
            note("a field whose name is damaged was left out");
            continue;
        }
        const std::string keyText = name.value->get<std::string>();
        if (seen.count(keyText)) continue;
        std::string clean;
        // A missing value, as in {"a":}, is an empty piece and ends up in the damaged case.
        if (!value.empty() && ReadsAlone(value))
            clean = value;
        else if (!value.empty() && value[0] == '[')
        {
            size_t dropped = 0;
            clean = SalvageArray(value, dropped);
            note(fmt::format("{}: {} damaged entr{} left out", keyText, dropped, dropped == 1 ? "y" : "ies"));
        }
        else
        {
            note(fmt::format("{}: damaged value", keyText));
            continue;
        }
        // Recorded only once a clean value is in hand, so a damaged first copy does not shut out a
        // sound later one.
        seen.insert(keyText);
        out += out.empty() ? "{" : ",";
        out.append(key);
        out += ':';
        out += clean;
    }
    // An object without members gives an empty string too, not {}.
    return out.empty() ? std::string{} : out + "}";
}
} // namespace sq
