#pragma once
// Typed readers for the members of a JSON record. Each returns the caller's default when the
// member is missing or null, has the wrong type or lies outside the allowed range, so that a
// record with one bad field still keeps all its good ones. Problems (wrong type, out of range)
// are described in `problems` when given; a missing member is not a problem. Defined for
// nlohmann::json, nlohmann::ordered_json and FloatOrderedJson.

#include <cfloat>
#include <cstdint>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sq
{
class JsonFields
{
public:
    using Problems = std::vector<std::string>;
    static constexpr int32_t INT_LOWEST = std::numeric_limits<int32_t>::min();
    static constexpr int32_t INT_HIGHEST = std::numeric_limits<int32_t>::max();

    // Whole numbers only; 3.0 counts as whole, 3.5 does not.
    template <typename Json>
    static int32_t ReadInt(const Json& object, std::string_view key, int32_t defaultValue,
                           int32_t min = INT_LOWEST, int32_t max = INT_HIGHEST, Problems* problems = nullptr);
    template <typename Json>
    static float ReadFloat(const Json& object, std::string_view key, float defaultValue, float min = -FLT_MAX,
                           float max = FLT_MAX, Problems* problems = nullptr);
    template <typename Json>
    static bool ReadBool(const Json& object, std::string_view key, bool defaultValue,
                         Problems* problems = nullptr);
    template <typename Json>
    static std::string ReadString(const Json& object, std::string_view key, const std::string& defaultValue,
                                  Problems* problems = nullptr);
    // A member that is not an array gives the default; elements that are not allowed are left out.
    template <typename Json>
    static std::vector<int32_t>
    ReadIntArray(const Json& object, std::string_view key, const std::vector<int32_t>& defaultValue,
                 int32_t min = INT_LOWEST, int32_t max = INT_HIGHEST, Problems* problems = nullptr);
    template <typename Json>
    static std::vector<std::string> ReadStringArray(const Json& object, std::string_view key,
                                                    const std::vector<std::string>& defaultValue,
                                                    Problems* problems = nullptr);
};

} // namespace sq
