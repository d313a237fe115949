/*
 * Checks a parsed JSON value against a type and a range and returns a Result. The type is tested
 * before the range, so a Problem tells a wrong kind of value from a bad one of the right kind.
 * Accepted and Refused build the results, with Describe wording what was found. Int32 and Layer go
 * through Int and then word the refusal in their own terms.
 */
#include "platform/json/StrictJson.h"

#include "platform/physics/Physics.h"

#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
// The value member stays at its default, so a refused int reads as 0; callers must test the Result
// before using it.
template <typename T>
StrictJson::Result<T> Refused(StrictJson::Problem problem, std::string expected, const nlohmann::json& value)
{
    StrictJson::Result<T> r;
    r.problem = problem;
    r.expected = std::move(expected);
    r.got = StrictJson::Describe(value);
    return r;
}

template <typename T> StrictJson::Result<T> Accepted(T value)
{
    StrictJson::Result<T> r;
    r.value = std::move(value);
    return r;
}

// The limits are named only when a caller narrowed them; the full 64-bit range would add two long
// numbers that help nobody.
std::string IntExpected(int64_t min, int64_t max)
{
    if (min == StrictJson::INT64_LOWEST && max == StrictJson::INT64_HIGHEST) return "an integer";
    return fmt::format("an integer from {} to {}", min, max);
}

// Made only for a refusal: templates read thousands of numbers that are fine.
std::string NumberExpected(double min, double max)
{
    // Exact comparison works because the default bounds arrive here unchanged. Narrowing just one
    // bound brings both into the text.
    if (min == -StrictJson::FLOAT_LIMIT && max == StrictJson::FLOAT_LIMIT) return "a number";
    return fmt::format("a number from {} to {}", min, max);
}
} // namespace

StrictJson::Result<int64_t> StrictJson::Int(const nlohmann::json& value, int64_t min, int64_t max)
{
    if (!value.is_number_integer()) return Refused<int64_t>(Problem::WrongType, IntExpected(min, max), value);
    // Unsigned tokens above the signed range are out of every range a caller can ask for.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_HIGHEST))
        return Refused<int64_t>(Problem::OutOfRange, IntExpected(min, max), value);
    // The unsigned check has to come first: 18446744073709551615 would turn into -1 here and pass
    // any range that includes it.
    int64_t i = value.get<int64_t>();
    if (i < min || i > max) return Refused<int64_t>(Problem::OutOfRange, IntExpected(min, max), value);
    return Accepted(i);
}

// Keeps Int's problem but not its wording: 3000000000 is OutOfRange with "expected an integer, got
// the number 3000000000".
StrictJson::Result<int> StrictJson::Int32(const nlohmann::json& value)
{
    Result<int64_t> r = Int(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!r) return Refused<int>(r.problem, "an integer", value);
    return Accepted(int(r.value));
}

StrictJson::Result<int> StrictJson::Layer(const nlohmann::json& value)
{
    Result<int64_t> r = Int(value, 0, Physics::LAYER_COUNT - 1);
    if (!r)
        return Refused<int>(r.problem, fmt::format("a layer number 0 to {}", Physics::LAYER_COUNT - 1),
                            value);
    return Accepted(int(r.value));
}

// Integer tokens are accepted too, so 5 reads as 5.0. The range is tested on the converted double,
// with both bounds included.
StrictJson::Result<double> StrictJson::Number(const nlohmann::json& value, double min, double max)
{
    if (!value.is_number()) return Refused<double>(Problem::WrongType, NumberExpected(min, max), value);
    double d = value.get<double>();
    if (!NumberInRange(d, min, max))
        return Refused<double>(Problem::OutOfRange, NumberExpected(min, max), value);
    return Accepted(d);
}

StrictJson::Result<bool> StrictJson::Bool(const nlohmann::json& value)
{
    // No conversion is made: 0, 1 and "true" are wrong types.
    if (!value.is_boolean()) return Refused<bool>(Problem::WrongType, "true or false", value);
    return Accepted(value.get<bool>());
}

StrictJson::Result<std::string> StrictJson::String(const nlohmann::json& value, bool allowEmpty)
{
    if (!value.is_string())
        return Refused<std::string>(Problem::WrongType, allowEmpty ? "a string" : "a non-empty string",
                                    value);
    const std::string& s = value.get_ref<const std::string&>();
    // An empty string has the right type, so it is reported as OutOfRange. Only zero length counts
    // as empty; a single space passes.
    if (!allowEmpty && s.empty())
        return Refused<std::string>(Problem::OutOfRange, "a non-empty string", value);
    return Accepted(s);
}

// The match is exact, including case. The index follows the order of `names`, so reordering a
// caller's list changes what its results mean: "up" among "down", "move", "up" gives 2.
StrictJson::Result<size_t> StrictJson::Choice(const nlohmann::json& value,
                                              std::initializer_list<std::string_view> names)
{
    std::string expected = Alternatives(names);
    if (!value.is_string()) return Refused<size_t>(Problem::WrongType, std::move(expected), value);
    const std::string& s = value.get_ref<const std::string&>();
    size_t i = 0;
    for (std::string_view name : names)
    {
        if (s == name) return Accepted(i);
        ++i;
    }
    return Refused<size_t>(Problem::OutOfRange, std::move(expected), value);
}

const nlohmann::json* StrictJson::Member(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    // A member whose value is JSON null gives a pointer to that value, not a null pointer. The
    // pointer refers into `object` and must not outlive it.
    return it == object.end() ? nullptr : &*it;
}

std::string StrictJson::Quote(std::string_view text)
{
    // Error texts quote what the file said; a huge string must not become a huge log line.
    constexpr size_t MAX_SHOWN = 40;
    // A text of 40 bytes is shown whole; one of 41 shows its first 40 and then the dots.
    std::string shown =
        text.size() > MAX_SHOWN ? std::string(text.substr(0, MAX_SHOWN)) + "..." : std::string(text);
    return "\"" + shown + "\"";
}

std::string StrictJson::Describe(const nlohmann::json& value)
{
    if (value.is_string()) return "the string " + Quote(value.get_ref<const std::string&>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_null()) return "null";
    if (value.is_number()) return "the number " + value.dump();
    // Containers are named without their contents, which keeps the message short whatever their
    // size.
    return value.is_array() ? "an array" : "an object";
}

std::string StrictJson::Alternatives(std::initializer_list<std::string_view> names)
{
    std::string out;
    size_t i = 0;
    for (std::string_view name : names)
    {
        // The separator goes before each name but the first, and the last one gets " or ": with
        // three names, i = 1 adds a comma and i = 2 adds " or ". An empty list gives an empty
        // text.
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += '"';
        out += name;
        out += '"';
        ++i;
    }
    return out;
}
} // namespace sq
