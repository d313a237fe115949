#include "platform/json/JsonTree.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sq
{
// Reads as QuickJson reads (the same checks, in the same order), into records. A container's
// records are written once it closes: its items wait on a stack until then, so that each
// container's items lie side by side in the tree.
class JsonTreeReader
{
public:
    JsonTreeReader(JsonTree& tree, int maxDepth)
        : m_tree(tree), m_text(tree.m_text.data()), m_p(m_text), m_end(m_text + tree.m_text.size()),
          m_maxDepth(maxDepth)
    {
    }

    bool Document()
    {
        // About one record per eight bytes of the shipped files.
        m_tree.m_values.reserve(m_tree.m_text.size() / 8 + 1);
        if (!Value(0)) return false;
        SkipSpace();
        if (m_p != m_end) return false;
        m_tree.m_values.push_back(m_stack.back());
        return true;
    }

private:
    using Kind = JsonTree::Kind;
    using Record = JsonTree::Value;

    static bool Space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    void SkipSpace()
    {
        if (m_p < m_end && !Space(*m_p)) return;
#ifdef __SSE2__
        while (m_end - m_p >= 16)
        {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
            const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                               _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
            const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
            if (other)
            {
                m_p += std::countr_zero(other);
                return;
            }
            m_p += 16;
        }
#endif
        while (m_p < m_end && Space(*m_p))
            ++m_p;
    }

    // Pushes one record on success.
    bool Value(int depth)
    {
        SkipSpace();
        if (m_p == m_end) return false;
        switch (*m_p)
        {
        case '{':
            return depth <= m_maxDepth && Object(depth + 1);
        case '[':
            return depth <= m_maxDepth && Array(depth + 1);
        case '"':
            return String();
        case 't':
            return Literal("true", Kind::Bool, true);
        case 'f':
            return Literal("false", Kind::Bool, false);
        case 'n':
            return Literal("null", Kind::Null, false);
        default:
            return Number();
        }
    }

    bool Literal(std::string_view word, Kind kind, bool boolean)
    {
        if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        Record r;
        r.kind = kind;
        r.boolean = boolean;
        m_stack.push_back(r);
        return true;
    }

    // Moves the records from `base` up the stack into the tree as one run and leaves the
    // container's own record in their place.
    void Close(size_t base, Kind kind, size_t count)
    {
        Record r;
        r.kind = kind;
        r.count = static_cast<uint32_t>(count);
        r.at = static_cast<uint32_t>(m_tree.m_values.size());
        m_tree.m_values.insert(m_tree.m_values.end(), m_stack.begin() + static_cast<std::ptrdiff_t>(base),
                               m_stack.end());
        m_stack.resize(base);
        m_stack.push_back(r);
    }

    bool RepeatsAKey(size_t base, size_t count) const
    {
        const auto key = [&](size_t i)
        {
            const Record& k = m_stack[base + 2 * i];
            return std::string_view(m_text + k.at, k.count);
        };
        if (count <= 16)
        {
            for (size_t i = 1; i < count; ++i)
                for (size_t j = 0; j < i; ++j)
                    if (key(i) == key(j)) return true;
            return false;
        }
        // Files from outside may hold huge objects: sorted, a repeat is a neighbour.
        std::vector<std::string_view> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = key(i);
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    }

    bool Object(int depth)
    {
        ++m_p;
        const size_t base = m_stack.size();
        SkipSpace();
        if (m_p < m_end && *m_p == '}')
        {
            ++m_p;
            Close(base, Kind::Object, 0);
            return true;
        }
        for (;;)
        {
            SkipSpace();
            if (m_p == m_end || *m_p != '"' || !String()) return false;
            SkipSpace();
            if (m_p == m_end || *m_p != ':') return false;
            ++m_p;
            if (!Value(depth)) return false;
            SkipSpace();
            if (m_p == m_end) return false;
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p != '}') return false;
            ++m_p;
            const size_t count = (m_stack.size() - base) / 2;
            if (RepeatsAKey(base, count)) return false;
            Close(base, Kind::Object, count);
            return true;
        }
    }

    bool Array(int depth)
    {
        ++m_p;
        const size_t base = m_stack.size();
        SkipSpace();
        if (m_p < m_end && *m_p == ']')
        {
            ++m_p;
            Close(base, Kind::Array, 0);
            return true;
        }
        for (;;)
        {
            if (!Value(depth)) return false;
            SkipSpace();
            if (m_p == m_end) return false;
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p != ']') return false;
            ++m_p;
            Close(base, Kind::Array, m_stack.size() - base);
            return true;
        }
    }

    static bool Continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF)
    {
        return c >= low && c <= high;
    }

    size_t Utf8Length(const char* p) const
    {
        const size_t left = static_cast<size_t>(m_end - p);
        const auto at = [p](size_t i) { return static_cast<unsigned char>(p[i]); };
        const unsigned char c = at(0);
        if (c >= 0xC2 && c <= 0xDF) return left >= 2 && Continuation(at(1)) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF)
        {
            if (left < 3) return 0;
            const unsigned char low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
            return Continuation(at(1), low, high) && Continuation(at(2)) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4)
        {
            if (left < 4) return 0;
            const unsigned char low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
            return Continuation(at(1), low, high) && Continuation(at(2)) && Continuation(at(3)) ? 4 : 0;
        }
        return 0;
    }

    // The decoded string is never longer than its source, so it is written over the bytes
    // already read: `out` trails `m_p`.
    bool String()
    {
        ++m_p;
        char* const start = m_text + (m_p - m_text);
        char* out = start;
        const char* run = m_p;
        const auto flush = [&]
        {
            const size_t n = static_cast<size_t>(m_p - run);
            if (out != run) std::memmove(out, run, n);
            out += n;
        };
        while (m_p < m_end)
        {
#ifdef __SSE2__
            while (m_end - m_p >= 16)
            {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
                const __m128i special =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                 _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20))); // signed: controls and 0x80 up
                if (const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(special)))
                {
                    m_p += std::countr_zero(found);
                    break;
                }
                m_p += 16;
            }
            if (m_p == m_end) break;
#endif
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"')
            {
                flush();
                ++m_p;
                Record r;
                r.kind = Kind::String;
                r.count = static_cast<uint32_t>(out - start);
                r.at = static_cast<uint32_t>(start - m_text);
                m_stack.push_back(r);
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\')
            {
                flush();
                if (++m_p == m_end) return false;
                char decoded = 0;
                switch (*m_p)
                {
                case '"':
                case '\\':
                case '/':
                    decoded = *m_p;
                    break;
                case 'b':
                    decoded = '\b';
                    break;
                case 'f':
                    decoded = '\f';
                    break;
                case 'n':
                    decoded = '\n';
                    break;
                case 'r':
                    decoded = '\r';
                    break;
                case 't':
                    decoded = '\t';
                    break;
                default:
                    return false; // \u and its surrogate pairs are the general parser's
                }
                *out++ = decoded;
                run = ++m_p;
                continue;
            }
            if (c < 0x80)
            {
                ++m_p;
                continue;
            }
            const size_t length = Utf8Length(m_p);
            if (length == 0) return false;
            m_p += length;
        }
        return false;
    }

    static bool Digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    bool Number()
    {
        const char* start = m_p;
        const bool negative = *m_p == '-';
        if (negative) ++m_p;
        if (m_p == m_end || !Digit(*m_p)) return false;
        const char* digits = m_p;
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p < m_end && Digit(*m_p))
                ++m_p;
        const char* digitsEnd = m_p;
        bool integer = true;
        if (m_p < m_end && *m_p == '.')
        {
            integer = false;
            ++m_p;
            if (m_p == m_end || !Digit(*m_p)) return false;
            while (m_p < m_end && Digit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E'))
        {
            integer = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (m_p == m_end || !Digit(*m_p)) return false;
            while (m_p < m_end && Digit(*m_p))
                ++m_p;
        }
        Record r;
        if (integer)
        {
            if (digitsEnd - digits > 18) return false;
            uint64_t value = 0;
            for (const char* d = digits; d < digitsEnd; ++d)
                value = value * 10 + static_cast<uint64_t>(*d - '0');
            if (negative)
            {
                r.kind = Kind::Signed;
                r.signedValue = -static_cast<int64_t>(value);
            }
            else
            {
                r.kind = Kind::Unsigned;
                r.unsignedValue = value;
            }
            m_stack.push_back(r);
            return true;
        }
        double value = 0;
        const std::from_chars_result parsed = std::from_chars(start, m_p, value);
        if (parsed.ec != std::errc() || parsed.ptr != m_p) return false;
        r.kind = Kind::Double;
        r.doubleValue = value;
        m_stack.push_back(r);
        return true;
    }

    JsonTree& m_tree;
    char* m_text;
    const char* m_p;
    const char* m_end;
    int m_maxDepth;
    std::vector<Record> m_stack;
};

std::optional<JsonTree> JsonTree::Parse(std::string_view text, int maxDepth)
{
    // Offsets and counts are 32-bit; a resource is capped far below that.
    if (text.size() >= (size_t(1) << 31)) return std::nullopt;
    std::optional<JsonTree> tree(std::in_place);
    tree->m_text.assign(text.data(), text.size());
    if (!JsonTreeReader(*tree, maxDepth).Document()) return std::nullopt;
    return tree;
}

const JsonTree::Value* JsonTree::Find(const Value& object, std::string_view key) const
{
    if (object.kind != Kind::Object) return nullptr;
    for (size_t i = 0; i < object.count; ++i)
        if (Key(object, i) == key) return &Member(object, i);
    return nullptr;
}

nlohmann::json JsonTree::ToJson(const Value& v) const
{
    switch (v.kind)
    {
    case Kind::Null:
        return nullptr;
    case Kind::Bool:
        return v.boolean;
    case Kind::Signed:
        return v.signedValue;
    case Kind::Unsigned:
        return v.unsignedValue;
    case Kind::Double:
        return v.doubleValue;
    case Kind::String:
        return std::string(String(v));
    case Kind::Array:
    {
        nlohmann::json out = nlohmann::json::array();
        for (size_t i = 0; i < v.count; ++i)
            out.push_back(ToJson(Item(v, i)));
        return out;
    }
    case Kind::Object:
        break;
    }
    nlohmann::json out = nlohmann::json::object();
    for (size_t i = 0; i < v.count; ++i)
        out[std::string(Key(v, i))] = ToJson(Member(v, i));
    return out;
}
} // namespace sq
