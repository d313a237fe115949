/*
 * Converts game text to Java strings and back by decoding each character to a code point and
 * encoding it again. Going out, NewJavaString relies on Utf16FromUtf8, which steps through the
 * bytes with Decode; coming back, FromJavaString copies the units and Utf8FromUtf16 writes them
 * through Append. Malformed input never stops a conversion: it turns into replacement characters.
 */
#include "platform/host/jni/JniText.h"

namespace sq::jni
{
namespace
{
constexpr char32_t REPLACEMENT = 0xFFFD;

// The length of a well-formed UTF-8 sequence starting at `s[i]` and its code point; 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF included).
size_t Decode(std::string_view s, size_t i, char32_t& out)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const auto cont = [&](size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char lead = b(0);
    if (lead < 0x80)
    {
        out = lead;
        return 1;
    }
    // Leads C0 and C1 could only begin overlong forms, so the range starts at C2.
    if (lead >= 0xC2 && lead <= 0xDF && cont(1))
    {
        out = char32_t(lead & 0x1F) << 6 | (b(1) & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && cont(1) && cont(2))
    {
        out = char32_t(lead & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        if (out < 0x800 || (out >= 0xD800 && out <= 0xDFFF)) return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && cont(1) && cont(2) && cont(3))
    {
        out = char32_t(lead & 0x07) << 18 | char32_t(b(1) & 0x3F) << 12 | char32_t(b(2) & 0x3F) << 6 |
              (b(3) & 0x3F);
        if (out < 0x10000 || out > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
}

void Append(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
} // namespace

std::u16string Utf16FromUtf8(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
    {
        char32_t c = 0;
        size_t n = Decode(utf8, i, c);
        if (n == 0)
        {
            // Skipping a single byte lets decoding resume at the next possible lead. A cut-off E2
            // 82 therefore gives two U+FFFD.
            c = REPLACEMENT;
            n = 1;
        }
        i += n;
        if (c < 0x10000)
            out += char16_t(c);
        else
        {
            // Surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and
            // lower ten bits 0x200 give DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i)
    {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF)
        {
            // The inverse: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra ++i
            // consumes the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = REPLACEMENT;
        Append(out, c);
    }
    return out;
}

jstring NewJavaString(JNIEnv* env, std::string_view utf8)
{
    std::u16string units = Utf16FromUtf8(utf8);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), jsize(units.size()));
}

std::string FromJavaString(JNIEnv* env, jstring text)
{
    if (!text) return {};
    jsize length = env->GetStringLength(text);
    std::u16string units(size_t(length), u'\0');
    // The region call copies into our own buffer, so there is nothing to release afterwards.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return Utf8FromUtf16(units);
}
} // namespace sq::jni
