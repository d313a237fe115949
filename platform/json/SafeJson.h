#pragma once
// Parsing JSON that comes from outside the program (stored records, network answers) without
// trusting it: the size is capped, nesting is limited so that copying or printing the result can
// never run out of stack, invalid UTF-8 and NUL bytes are refused, and nothing is thrown.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sq
{
// Numbers with a fraction are held as 32-bit floats: a float is written in its shortest form and
// reads back bit for bit, which going through a double does not guarantee for every float.
using FloatOrderedJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                              std::int64_t, std::uint64_t, float>;

template <typename Json> struct JsonParseResult
{
    std::optional<Json> value;
    std::string error; // empty when value holds the document

    explicit operator bool() const { return value.has_value(); }
};

class SafeJson
{
public:
    static constexpr size_t DEFAULT_MAX_BYTES = 1024 * 1024;
    // Arrays and objects inside one another; `[[1]]` is two levels deep.
    static constexpr int MAX_DEPTH = 64;

    static JsonParseResult<nlohmann::json> Parse(std::string_view text, size_t maxBytes = DEFAULT_MAX_BYTES);
    static JsonParseResult<nlohmann::ordered_json> ParseOrdered(std::string_view text,
                                                                size_t maxBytes = DEFAULT_MAX_BYTES);
    static JsonParseResult<FloatOrderedJson> ParseFloatOrdered(std::string_view text,
                                                               size_t maxBytes = DEFAULT_MAX_BYTES);
    // As ParseOrdered, and a document that is not an object is an error too. The reason goes to
    // *error when one is given.
    static std::optional<nlohmann::ordered_json> ParseOrderedObject(std::string_view text, std::string* error,
                                                                    size_t maxBytes = DEFAULT_MAX_BYTES);
    // A stored record: the whole object, or when it no longer parses, an object of the members that
    // read on their own (JsonSalvage), the damage and each loss described in *problems. *salvaged
    // receives the text that was read in the second case. Empty when nothing survives.
    static std::optional<nlohmann::ordered_json> ParseRecord(std::string_view text, std::string* error,
                                                             std::vector<std::string>* problems,
                                                             std::string* salvaged = nullptr);

    // Offset of the first byte that is not part of well-formed UTF-8, or npos when all are.
    static size_t FindInvalidUtf8(std::string_view text);
};
} // namespace sq
