#pragma once
// A resource file's JSON read into two flat arrays: its values, each a fixed-size record whose
// arrays and objects name a run of records, and its text, where strings stay in place (escapes
// decoded over their own bytes). Reading a file this way makes no block per value, key or string
// and leaves nothing to free value by value; the template loader reads its files through it.
//
// It takes what QuickJson takes (plain JSON read exactly as the general parser reads it) and
// refuses, besides, an object that names a key twice (the general parser keeps the last value):
// whatever it refuses is left to the general parser.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sq
{
class JsonTree
{
public:
    // The general parser's kinds: an integer token is Unsigned unless it has a minus sign.
    enum class Kind : uint8_t
    {
        Null,
        Bool,
        Signed,
        Unsigned,
        Double,
        String,
        Array,
        Object,
    };

    struct Value
    {
        Kind kind = Kind::Null;
        bool boolean = false;
        // Items of an array, members of an object, bytes of a string.
        uint32_t count = 0;
        union
        {
            int64_t signedValue;
            uint64_t unsignedValue;
            double doubleValue;
            // A string's first byte in the text; the first record of an array's items, or of an
            // object's members, each a key (a string) and its value.
            uint32_t at;
        };
        Value() : unsignedValue(0) {}

        bool IsNumber() const
        {
            return kind == Kind::Signed || kind == Kind::Unsigned || kind == Kind::Double;
        }
        bool IsInteger() const { return kind == Kind::Signed || kind == Kind::Unsigned; }
        // As the general parser's get<double>() gives it.
        double Number() const
        {
            return kind == Kind::Double   ? doubleValue
                   : kind == Kind::Signed ? static_cast<double>(signedValue)
                                          : static_cast<double>(unsignedValue);
        }
    };

    // The tree of `text`, or nothing when the general parser must decide (see above): also when
    // an array or object opens inside more than `maxDepth` others.
    static std::optional<JsonTree> Parse(std::string_view text, int maxDepth);

    const Value& Root() const { return m_values.back(); }
    std::string_view String(const Value& v) const { return {m_text.data() + v.at, v.count}; }
    const Value& Item(const Value& array, size_t i) const { return m_values[array.at + i]; }
    std::string_view Key(const Value& object, size_t i) const { return String(m_values[object.at + 2 * i]); }
    const Value& Member(const Value& object, size_t i) const { return m_values[object.at + 2 * i + 1]; }
    // The member's value, or null when the object has no such key (or `object` is no object).
    const Value* Find(const Value& object, std::string_view key) const;

    // The same value as the general parser would have built.
    nlohmann::json ToJson(const Value& v) const;

private:
    friend class JsonTreeReader;
    std::string m_text;
    std::vector<Value> m_values;
};
} // namespace sq
