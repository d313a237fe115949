#pragma once
// A reader for the plain JSON that resource files are written in, about three times quicker than
// the general parser on them (bench_templates). It takes only what it can read exactly as the general parser
// would: ASCII and well-formed UTF-8 strings without \u escapes, integers of up to 18 digits, numbers in
// range and nesting up to a limit. Anything else (a syntax error included) is left to the general
// parser, which then gives the same value or the same error as it always did.

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace sq
{
namespace QuickJson
{
// True with `out` set when `text` is plain JSON in which no array or object opens inside more
// than `maxDepth` others; false (and `out` unspecified) when the general parser must decide.
bool Parse(std::string_view text, int maxDepth, nlohmann::json& out);
} // namespace QuickJson
} // namespace sq
