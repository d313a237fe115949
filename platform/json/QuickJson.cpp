#include "platform/json/QuickJson.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sq
{
namespace
{
using nlohmann::json;

class Reader
{
public:
    Reader(std::string_view text, int maxDepth)
        : m_p(text.data()), m_end(text.data() + text.size()), m_maxDepth(maxDepth)
    {
    }

    bool Document(json& out)
    {
        if (!Value(out, 0)) return false;
        SkipSpace();
        return m_p == m_end;
    }

private:
    static bool Space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    // The shipped files are indented: skipping the runs of blanks was the reader's busiest line,
    // so they go sixteen bytes at a step where the text has that many left.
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

    // `depth` is the number of arrays and objects open around the value, as the general
    // parser's depth check counts them.
    bool Value(json& out, int depth)
    {
        SkipSpace();
        if (m_p == m_end) return false;
        switch (*m_p)
        {
        case '{':
            return depth <= m_maxDepth && Object(out, depth + 1);
        case '[':
            return depth <= m_maxDepth && Array(out, depth + 1);
        case '"':
            out = json::value_t::string;
            return String(out.get_ref<json::string_t&>());
        case 't':
            return Literal("true", json(true), out);
        case 'f':
            return Literal("false", json(false), out);
        case 'n':
            return Literal("null", json(nullptr), out);
        default:
            return Number(out);
        }
    }

    bool Literal(std::string_view word, json value, json& out)
    {
        if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        out = std::move(value);
        return true;
    }

    bool Object(json& out, int depth)
    {
        ++m_p;
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        SkipSpace();
        if (m_p < m_end && *m_p == '}')
        {
            ++m_p;
            return true;
        }
        std::string key;
        for (;;)
        {
            SkipSpace();
            if (m_p == m_end || *m_p != '"' || !String(key)) return false;
            SkipSpace();
            if (m_p == m_end || *m_p != ':') return false;
            ++m_p;
            // Read in place, at the end when the keys come in order: no value is moved and
            // no search made for it. A repeated key keeps its last value, as the general
            // parser does.
            json& value = members.try_emplace(members.end(), std::move(key))->second;
            value = nullptr;
            if (!Value(value, depth)) return false;
            SkipSpace();
            if (m_p == m_end) return false;
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p != '}') return false;
            ++m_p;
            return true;
        }
    }

    bool Array(json& out, int depth)
    {
        ++m_p;
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        SkipSpace();
        if (m_p < m_end && *m_p == ']')
        {
            ++m_p;
            return true;
        }
        // Most arrays in the files are vectors and colours: one block instead of three.
        items.reserve(4);
        for (;;)
        {
            items.emplace_back();
            if (!Value(items.back(), depth)) return false;
            SkipSpace();
            if (m_p == m_end) return false;
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p != ']') return false;
            ++m_p;
            return true;
        }
    }

    static bool Continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF)
    {
        return c >= low && c <= high;
    }

    // The length of the well-formed UTF-8 sequence at `p` (RFC 3629, as the general parser
    // checks it), or 0.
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

    bool String(std::string& out)
    {
        ++m_p;
        out.clear();
        const char* run = m_p;
        while (m_p < m_end)
        {
#ifdef __SSE2__
            // Plain printable ASCII needs no check of its own: sixteen bytes at a step up to the
            // first quote, backslash, control or non-ASCII byte.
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
                out.append(run, m_p);
                ++m_p;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\')
            {
                out.append(run, m_p);
                if (++m_p == m_end) return false;
                switch (*m_p)
                {
                case '"':
                case '\\':
                case '/':
                    out.push_back(*m_p);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                default:
                    return false; // \u and its surrogate pairs are the general parser's
                }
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

    bool Number(json& out)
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
        if (integer)
        {
            // 18 digits always fit; longer ones may not, and the general parser's way with
            // those (a float past the range) is its own.
            if (digitsEnd - digits > 18) return false;
            uint64_t value = 0;
            for (const char* d = digits; d < digitsEnd; ++d)
                value = value * 10 + static_cast<uint64_t>(*d - '0');
            if (negative)
                out = -static_cast<int64_t>(value);
            else
                out = value;
            return true;
        }
        double value = 0;
        const std::from_chars_result r = std::from_chars(start, m_p, value);
        // Past the range the general parser keeps what strtod gives; it can say that itself.
        if (r.ec != std::errc() || r.ptr != m_p) return false;
        out = value;
        return true;
    }

    const char* m_p;
    const char* m_end;
    int m_maxDepth;
};
} // namespace

bool QuickJson::Parse(std::string_view text, int maxDepth, json& out)
{
    return Reader(text, maxDepth).Document(out);
}
} // namespace sq
