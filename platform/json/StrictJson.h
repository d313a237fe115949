#pragma once
// Strict reads of single JSON values, for data that is refused when wrong (templates, input
// scripts, game constants): each read gives the value, or says what was expected and what was
// there, so the caller can name file, entry and field in one line. Nothing is thrown and nothing
// falls back to a default; that is what JsonFields is for.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace sq
{
class StrictJson
{
public:
    enum class Problem
    {
        None,
        WrongType,
        OutOfRange
    };

    template <typename T> struct Result
    {
        T value{};
        Problem problem = Problem::None;
        std::string expected; // "an integer from 0 to 31", set when the read failed
        std::string got;      // what the value was, as Describe() puts it

        explicit operator bool() const { return problem == Problem::None; }
        // "expected an integer from 0 to 31, got the number 40"
        std::string Message() const { return "expected " + expected + ", got " + got; }
    };

    static constexpr int64_t INT64_LOWEST = std::numeric_limits<int64_t>::min();
    static constexpr int64_t INT64_HIGHEST = std::numeric_limits<int64_t>::max();
    // Finite numbers a float can hold with room to spare.
    static constexpr double FLOAT_LIMIT = 3.0e38;

    // Integer tokens only: 3.0 and 3.5 are both wrong types here.
    static Result<int64_t> Int(const nlohmann::json& value, int64_t min = INT64_LOWEST,
                               int64_t max = INT64_HIGHEST);
    static Result<int> Int32(const nlohmann::json& value);
    // A scene layer number, 0 to the last layer the physics filters.
    static Result<int> Layer(const nlohmann::json& value);
    // The rule Number applies to a number's value: finite and within [min, max].
    static bool NumberInRange(double d, double min = -FLOAT_LIMIT, double max = FLOAT_LIMIT)
    {
        return std::isfinite(d) && d >= min && d <= max;
    }
    static Result<double> Number(const nlohmann::json& value, double min = -FLOAT_LIMIT,
                                 double max = FLOAT_LIMIT);
    static Result<bool> Bool(const nlohmann::json& value);
    static Result<std::string> String(const nlohmann::json& value, bool allowEmpty = true);
    // The index of the string among `names`.
    static Result<size_t> Choice(const nlohmann::json& value, std::initializer_list<std::string_view> names);

    // The member, or null when it is absent.
    static const nlohmann::json* Member(const nlohmann::json& object, std::string_view key);
    // "the number 1.5", "the string \"abc\"" (long strings cut), "an array", ...
    static std::string Describe(const nlohmann::json& value);
    // A string as error texts quote it: in double quotes and cut after 40 bytes.
    static std::string Quote(std::string_view text);
    // "\"down\", \"move\" or \"up\""
    static std::string Alternatives(std::initializer_list<std::string_view> names);
};
} // namespace sq
