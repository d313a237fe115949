/*
 * Turns outside text into a JSON document or a worded error. The three typed entry points share
 * one template, which checks size, NUL bytes and UTF-8 before the parser runs, then limits nesting
 * through a callback and turns parser exceptions into error text. ParseOrderedObject adds the
 * demand for an object, and ParseRecord builds on that, reading a damaged record again from
 * whatever JsonSalvage recovers.
 */
#include "platform/json/SafeJson.h"

#include "platform/json/JsonSalvage.h"

#include <fmt/format.h>

namespace sq
{
namespace
{
template <typename Json> JsonParseResult<Json> ParseChecked(std::string_view text, size_t maxBytes)
{
    JsonParseResult<Json> result;
    if (text.size() > maxBytes)
    {
        result.error =
            fmt::format("JSON text of {} bytes is over the limit of {} bytes", text.size(), maxBytes);
        return result;
    }
    // The parser takes a NUL as the end of the input and would accept "1\0garbage".
    if (size_t nul = text.find('\0'); nul != std::string_view::npos)
    {
        result.error = fmt::format("NUL byte at offset {}", nul);
        return result;
    }
    if (size_t bad = SafeJson::FindInvalidUtf8(text); bad != std::string_view::npos)
    {
        result.error = fmt::format("invalid UTF-8 at offset {}", bad);
        return result;
    }

    // Refusing a container does not make the parse fail; it only leaves the container out. Without
    // this flag a document with pieces missing would be returned as a good one.
    bool tooDeep = false;
    // The parser reports the number of enclosing containers; refusing a container discards it
    // (and everything inside) instead of building it.
    auto limitDepth = [&tooDeep](int depth, typename Json::parse_event_t event, Json&)
    {
        using Event = typename Json::parse_event_t;
        // The outermost container arrives with depth 0, so `[[1]]` reports 0 and 1. The 64th level
        // reports 63 and is built; the 65th reports 64 and is refused.
        if ((event == Event::object_start || event == Event::array_start) && depth >= SafeJson::MAX_DEPTH)
        {
            tooDeep = true;
            return false;
        }
        return true;
    };
    try
    {
        // The last two arguments let the parser throw, which the handlers below rely on for the
        // error text, and make comments in the text a syntax error.
        Json value = Json::parse(text.begin(), text.end(), limitDepth, true, false);
        if (tooDeep)
            result.error = fmt::format("nested deeper than {} levels", SafeJson::MAX_DEPTH);
        else
            result.value = std::move(value);
    }
    catch (const nlohmann::json::exception& e)
    {
        // Drop the "[json.exception.parse_error.101] " prefix; the rest names line and column.
        std::string_view what = e.what();
        size_t end = what.find("] ");
        result.error = std::string(end == std::string_view::npos ? what : what.substr(end + 2));
    }
    catch (const std::exception& e)
    {
        result.error = e.what();
    }
    return result;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
} // namespace

JsonParseResult<nlohmann::json> SafeJson::Parse(std::string_view text, size_t maxBytes)
{
    return ParseChecked<nlohmann::json>(text, maxBytes);
}

// Members keep the order they have in the text, where Parse sorts them by key.
JsonParseResult<nlohmann::ordered_json> SafeJson::ParseOrdered(std::string_view text, size_t maxBytes)
{
    return ParseChecked<nlohmann::ordered_json>(text, maxBytes);
}

JsonParseResult<FloatOrderedJson> SafeJson::ParseFloatOrdered(std::string_view text, size_t maxBytes)
{
    return ParseChecked<FloatOrderedJson>(text, maxBytes);
}

std::optional<nlohmann::ordered_json> SafeJson::ParseOrderedObject(std::string_view text, std::string* error,
                                                                   size_t maxBytes)
{
    auto parsed = ParseOrdered(text, maxBytes);
    // On success *error is left untouched. A text such as `[1]` parses but ends below with
    // "expected an object, got array".
    if (parsed && parsed.value->is_object()) return std::move(parsed.value);
    if (error)
        *error = parsed ? std::string("expected an object, got ") + parsed.value->type_name() : parsed.error;
    return std::nullopt;
}

// The offset returned is that of the sequence's lead byte, even when a later byte is the bad one:
// a three-byte sequence cut short at offset 5 gives 5.
size_t SafeJson::FindInvalidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size)
    {
        unsigned char c = bytes[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // Lead byte: sequence length and the allowed range of the second byte, which is what
        // rules out overlong forms, UTF-16 surrogates and code points above U+10FFFF.
        size_t length;
        unsigned char low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which take
        // one byte.
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        }
        else
            return i;
        // Must come before the reads below, which would otherwise run past the end on a truncated
        // sequence. Since i < size, the subtraction cannot wrap.
        if (size - i < length) return i;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return i;
        for (size_t k = 2; k < length; ++k)
            if (!IsContinuation(bytes[i + k])) return i;
        i += length;
    }
    return std::string_view::npos;
}
// When salvage succeeds, *error still holds the reason the whole text failed, so the returned
// optional, not an empty error, tells whether there is a record.
std::optional<nlohmann::ordered_json> SafeJson::ParseRecord(std::string_view text, std::string* error,
                                                            std::vector<std::string>* problems,
                                                            std::string* salvaged)
{
    std::optional<nlohmann::ordered_json> parsed = ParseOrderedObject(text, error);
    if (parsed) return parsed;
    std::vector<std::string> lost;
    std::string rest = JsonSalvage::Object(text, &lost);
    if (rest.empty()) return std::nullopt;
    if (problems)
    {
        problems->push_back("damaged record (" + (error ? *error : std::string("not JSON")) +
                            "); its fields were read one by one");
        problems->insert(problems->end(), lost.begin(), lost.end());
    }
    // The recovered text passes the same checks as any other. No error pointer is given, so the
    // first failure's reason is not overwritten.
    parsed = ParseOrderedObject(rest, nullptr);
    if (parsed && salvaged) *salvaged = std::move(rest);
    return parsed;
}

} // namespace sq
