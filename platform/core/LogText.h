#pragma once
// Makes any text safe to put on one log line: control characters (C0, DEL and C1), invisible and
// reordering characters (Unicode format characters, the line and paragraph separators, the bidi
// controls) and bytes that are not UTF-8 are written as escapes, so quoted data can neither drive
// the terminal, hide or reorder what a reader sees, nor forge a line; the line is cut to a length
// a reader can take in, saying how much was left out.

#include <cstddef>
#include <string>
#include <string_view>

namespace sq
{
class LogText
{
public:
    // Bytes of one cleaned line, the note about the cut included.
    static constexpr size_t MAX_LINE_BYTES = 1024;
    // A short quote of outside data inside a longer message (an id, a host answer, a file name).
    static constexpr size_t MAX_QUOTE_BYTES = 120;

    static std::string Clean(std::string_view text, size_t maxBytes = MAX_LINE_BYTES);
};
} // namespace sq
