#pragma once
// The lexical half of the quick JSON readers (QuickJson into nlohmann-json, JsonTree into flat
// records): blanks, literals, strings and numbers, each taken only when it reads exactly as the
// general parser reads it. The readers differ only in what they build from the tokens.

#include <bit>
#include <charconv>
#include <cstdint>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sq
{
// A number as the general parser types it: an integer token is Unsigned unless it has a minus
// sign; anything with a fraction or an exponent is Double.
struct JsonNumber
{
    enum class Kind : uint8_t
    {
        Signed,
        Unsigned,
        Double,
    };
    Kind kind = Kind::Unsigned;
    int64_t signedValue = 0;
    uint64_t unsignedValue = 0;
    double doubleValue = 0.0;
};

class JsonScan
{
public:
    JsonScan(const char* begin, const char* end) : p(begin), end(end) {}

    const char* p;
    const char* end;

    bool AtEnd() const { return p == end; }

    // The shipped files are indented: skipping the runs of blanks was the reader's busiest line,
    // so they go sixteen bytes at a step where the text has that many left.
    void SkipSpace()
    {
        if (p < end && !Space(*p)) return;
#ifdef __SSE2__
        while (end - p >= 16)
        {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                               _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
            const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
            if (other)
            {
                p += std::countr_zero(other);
                return;
            }
            p += 16;
        }
#endif
        while (p < end && Space(*p))
            ++p;
    }

    // The separator after an object's member or an array's item: true past a comma (more
    // follow); false with `done` set past `close`; false alone at anything else.
    bool Next(char close, bool& done)
    {
        SkipSpace();
        if (p == end) return false;
        if (*p == ',')
        {
            ++p;
            return true;
        }
        done = *p == close;
        if (done) ++p;
        return false;
    }

    // Takes `word` ("true", "false", "null") when the text goes on with it.
    bool Literal(std::string_view word)
    {
        if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
            return false;
        p += word.size();
        return true;
    }

    // The string whose opening quote is at `p`, handed to `sink` as runs of its own bytes
    // (`Run(from, to)`) and decoded escapes (`Escaped(c)`), in order; `p` ends past the closing
    // quote. False for what the general parser must decide: \u escapes, controls, bad UTF-8.
    template <class Sink> bool String(Sink& sink)
    {
        ++p;
        const char* run = p;
        while (p < end)
        {
#ifdef __SSE2__
            // Plain printable ASCII needs no check of its own: sixteen bytes at a step up to the
            // first quote, backslash, control or non-ASCII byte.
            while (end - p >= 16)
            {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i special =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                 _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20))); // signed: controls and 0x80 up
                if (const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(special)))
                {
                    p += std::countr_zero(found);
                    break;
                }
                p += 16;
            }
            if (p == end) break;
#endif
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"')
            {
                sink.Run(run, p);
                ++p;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\')
            {
                sink.Run(run, p);
                if (++p == end) return false;
                const char decoded = Unescaped(*p);
                if (decoded == 0) return false; // \u and its surrogate pairs are the general parser's
                sink.Escaped(decoded);
                run = ++p;
                continue;
            }
            if (c < 0x80)
            {
                ++p;
                continue;
            }
            const size_t length = Utf8Length(p);
            if (length == 0) return false;
            p += length;
        }
        return false;
    }

    // The number at `p`. False for a malformed one and for those the general parser reads its
    // own way: integers past 18 digits, doubles out of range.
    bool Number(JsonNumber& out)
    {
        const char* start = p;
        const bool negative = *p == '-';
        if (negative) ++p;
        if (p == end || !Digit(*p)) return false;
        const char* digits = p;
        if (*p == '0')
            ++p;
        else
            while (p < end && Digit(*p))
                ++p;
        const char* digitsEnd = p;
        bool integer = true;
        if (p < end && *p == '.')
        {
            integer = false;
            ++p;
            if (p == end || !Digit(*p)) return false;
            while (p < end && Digit(*p))
                ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E'))
        {
            integer = false;
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            if (p == end || !Digit(*p)) return false;
            while (p < end && Digit(*p))
                ++p;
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
            {
                out.kind = JsonNumber::Kind::Signed;
                out.signedValue = -static_cast<int64_t>(value);
            }
            else
            {
                out.kind = JsonNumber::Kind::Unsigned;
                out.unsignedValue = value;
            }
            return true;
        }
        // Past the range the general parser keeps what strtod gives; it can say that itself.
        const std::from_chars_result r = std::from_chars(start, p, out.doubleValue);
        if (r.ec != std::errc() || r.ptr != p) return false;
        out.kind = JsonNumber::Kind::Double;
        return true;
    }

private:
    static bool Space(char c)
    {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }
    static bool Digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // The character a one-letter escape stands for, or 0 for one this reader leaves alone.
    static char Unescaped(char c)
    {
        switch (c)
        {
        case '"':
        case '\\':
        case '/':
            return c;
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
        }
    }

    static bool Continuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF)
    {
        return c >= low && c <= high;
    }

    // The length of the well-formed UTF-8 sequence at `at` (RFC 3629, as the general parser
    // checks it), or 0.
    size_t Utf8Length(const char* at) const
    {
        const size_t left = static_cast<size_t>(end - at);
        const auto byte = [at](size_t i) { return static_cast<unsigned char>(at[i]); };
        const unsigned char c = byte(0);
        if (c >= 0xC2 && c <= 0xDF) return left >= 2 && Continuation(byte(1)) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF)
        {
            if (left < 3) return 0;
            const unsigned char low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
            return Continuation(byte(1), low, high) && Continuation(byte(2)) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4)
        {
            if (left < 4) return 0;
            const unsigned char low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
            return Continuation(byte(1), low, high) && Continuation(byte(2)) && Continuation(byte(3)) ? 4 : 0;
        }
        return 0;
    }
};
} // namespace sq
