/*
 * Reads single members out of a parsed JSON record, falling back to the caller's default where one
 * cannot be used. The readers share one path: FindMember looks the key up, a type or range check
 * decides whether the value fits, and Note describes one that does not. Nothing is kept between
 * calls; the problem list belongs to the caller and is only appended to, so one list can gather
 * the findings of a whole record.
 */
#include "platform/json/JsonFields.h"

#include "platform/json/SafeJson.h"

#include <cmath>
#include <fmt/format.h>
#include <optional>

namespace sq
{
namespace
{
// Where a member is absent or null the caller's default applies silently.
template <typename Json> const Json* FindMember(const Json& object, std::string_view key)
{
    // A record that is not an object counts as having no members, so it yields defaults without a
    // problem being noted. The pointer returned refers into `object`.
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Containers are named by type alone, as in "an array". The replace handler matters because dump
// throws on invalid UTF-8 by default. A text of 50 bytes is cut to 37 plus three dots, so the
// result is at most 40.
template <typename Json> std::string Describe(const Json& value)
{
    if (value.is_structured()) return std::string("an ") + value.type_name();
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

template <typename Json>
void Note(JsonFields::Problems* problems, std::string_view key, std::string_view expected, const Json& value)
{
    if (problems)
        problems->push_back(fmt::format("field \"{}\": expected {}, got {}", key, expected, Describe(value)));
}

// Any JSON number that is exactly a whole number in range; floating-point values are converted
// only after the range check so that 1e300 never reaches an integer conversion.
template <typename Json> std::optional<int32_t> AsInt(const Json& value, int32_t min, int32_t max)
{
    double asDouble;
    switch (value.type())
    {
    case nlohmann::json::value_t::number_integer:
    {
        int64_t i = value.template get<int64_t>();
        if (i < min || i > max) return std::nullopt;
        return int32_t(i);
    }
    case nlohmann::json::value_t::number_unsigned:
    {
        uint64_t u = value.template get<uint64_t>();
        // The signs are tested before the casts because a negative bound would wrap: max = -1
        // would become the largest uint64_t and let every value through.
        if (max < 0 || u > uint64_t(max) || (min > 0 && u < uint64_t(min))) return std::nullopt;
        return int32_t(u);
    }
    case nlohmann::json::value_t::number_float:
        asDouble = value.template get<double>();
        break;
    // Strings, booleans and null are not converted: "5" and true are both refused.
    default:
        return std::nullopt;
    }
    // A double holds every int32_t exactly, so the bounds lose nothing. 3.0 equals its truncation
    // and passes; 3.5 truncates to 3 and fails.
    if (!std::isfinite(asDouble) || asDouble != std::trunc(asDouble) || asDouble < double(min) ||
        asDouble > double(max))
        return std::nullopt;
    return int32_t(asDouble);
}

template <typename Json> std::optional<float> AsFloat(const Json& value, float min, float max)
{
    if (!value.is_number()) return std::nullopt;
    double d = value.template get<double>();
    // The range is checked while the value is still a double: with the default bounds 1e39 is
    // refused here instead of overflowing in the conversion to float.
    if (!std::isfinite(d) || d < double(min) || d > double(max)) return std::nullopt;
    return float(d);
}

std::string IntRange(int32_t min, int32_t max)
{
    return fmt::format("a whole number from {} to {}", min, max);
}
} // namespace

// With a default of 5 and the range 1 to 10, a member of 3.0 gives 3 and null gives 5 in silence,
// while 12 gives 5 and a problem: values out of range are not clamped. The default itself is not
// checked against the range.
template <typename Json>
int32_t JsonFields::ReadInt(const Json& object, std::string_view key, int32_t defaultValue, int32_t min,
                            int32_t max, Problems* problems)
{
    const Json* member = FindMember(object, key);
    if (!member) return defaultValue;
    if (std::optional<int32_t> value = AsInt(*member, min, max)) return *value;
    Note(problems, key, IntRange(min, max), *member);
    return defaultValue;
}

template <typename Json>
float JsonFields::ReadFloat(const Json& object, std::string_view key, float defaultValue, float min,
                            float max, Problems* problems)
{
    const Json* member = FindMember(object, key);
    if (!member) return defaultValue;
    if (std::optional<float> value = AsFloat(*member, min, max)) return *value;
    Note(problems, key, fmt::format("a number from {} to {}", min, max), *member);
    return defaultValue;
}

template <typename Json>
bool JsonFields::ReadBool(const Json& object, std::string_view key, bool defaultValue, Problems* problems)
{
    const Json* member = FindMember(object, key);
    if (!member) return defaultValue;
    // 0 and 1 are not taken for booleans; they give the default and a problem.
    if (member->is_boolean()) return member->template get<bool>();
    Note(problems, key, "true or false", *member);
    return defaultValue;
}

template <typename Json>
std::string JsonFields::ReadString(const Json& object, std::string_view key, const std::string& defaultValue,
                                   Problems* problems)
{
    const Json* member = FindMember(object, key);
    if (!member) return defaultValue;
    if (member->is_string()) return member->template get<std::string>();
    Note(problems, key, "a string", *member);
    return defaultValue;
}

template <typename Json>
std::vector<int32_t> JsonFields::ReadIntArray(const Json& object, std::string_view key,
                                              const std::vector<int32_t>& defaultValue, int32_t min,
                                              int32_t max, Problems* problems)
{
    const Json* member = FindMember(object, key);
    if (!member) return defaultValue;
    if (!member->is_array())
    {
        Note(problems, key, "an array", *member);
        return defaultValue;
    }
    // From here on the default is out of play: an empty array, or one whose elements all fail,
    // gives an empty vector.
    std::vector<int32_t> out;
    out.reserve(member->size());
    for (const Json& element : *member)
    {
        // Positions can shift, as [1, "x", 3] gives {1, 3}. A null element is noted as a problem,
        // unlike a null member.
        if (std::optional<int32_t> value = AsInt(element, min, max))
            out.push_back(*value);
        else
            Note(problems, key, "array elements that are " + IntRange(min, max), element);
    }
    return out;
}

template <typename Json>
std::vector<std::string> JsonFields::ReadStringArray(const Json& object, std::string_view key,
                                                     const std::vector<std::string>& defaultValue,
                                                     Problems* problems)
{
    const Json* member = FindMember(object, key);
    if (!member) return defaultValue;
    if (!member->is_array())
    {
        Note(problems, key, "an array", *member);
        return defaultValue;
    }
    std::vector<std::string> out;
    out.reserve(member->size());
    for (const Json& element : *member)
    {
        if (element.is_string())
            out.push_back(element.template get<std::string>());
        else
            Note(problems, key, "array elements that are strings", element);
    }
    return out;
}

// The templates are defined in this source file, so other files rely on the instantiations made
// here. A further Json type needs its own line below, and a changed signature must be changed here
// too.
#define SQ_JSON_FIELDS_FOR(Json)                                                                             \
    template int32_t JsonFields::ReadInt(const Json&, std::string_view, int32_t, int32_t, int32_t,           \
                                         Problems*);                                                         \
    template float JsonFields::ReadFloat(const Json&, std::string_view, float, float, float, Problems*);     \
    template bool JsonFields::ReadBool(const Json&, std::string_view, bool, Problems*);                      \
    template std::string JsonFields::ReadString(const Json&, std::string_view, const std::string&,           \
                                                Problems*);                                                  \
    template std::vector<int32_t> JsonFields::ReadIntArray(                                                  \
        const Json&, std::string_view, const std::vector<int32_t>&, int32_t, int32_t, Problems*);            \
    template std::vector<std::string> JsonFields::ReadStringArray(                                           \
        const Json&, std::string_view, const std::vector<std::string>&, Problems*);
SQ_JSON_FIELDS_FOR(nlohmann::json)
SQ_JSON_FIELDS_FOR(nlohmann::ordered_json)
SQ_JSON_FIELDS_FOR(FloatOrderedJson)
#undef SQ_JSON_FIELDS_FOR
} // namespace sq
