#include "platform/json/QuickJson.h"

#include "platform/json/JsonScan.h"

#include <nlohmann/json.hpp>
#include <string>

namespace sq
{
namespace
{
using nlohmann::json;

class Reader
{
public:
    Reader(std::string_view text, int maxDepth)
        : m_scan(text.data(), text.data() + text.size()), m_maxDepth(maxDepth)
    {
    }

    bool Document(json& out)
    {
        if (!Value(out, 0)) return false;
        m_scan.SkipSpace();
        return m_scan.AtEnd();
    }

private:
    // Appends the string's runs and escapes to one std::string.
    struct Appender
    {
        std::string& out;
        void Run(const char* from, const char* to) { out.append(from, to); }
        void Escaped(char c) { out.push_back(c); }
    };

    bool String(std::string& out)
    {
        out.clear();
        Appender sink{out};
        return m_scan.String(sink);
    }

    // `depth` is the number of arrays and objects open around the value, as the general
    // parser's depth check counts them.
    bool Value(json& out, int depth)
    {
        m_scan.SkipSpace();
        if (m_scan.AtEnd()) return false;
        switch (*m_scan.p)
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
        if (!m_scan.Literal(word)) return false;
        out = std::move(value);
        return true;
    }

    bool Number(json& out)
    {
        JsonNumber n;
        if (!m_scan.Number(n)) return false;
        switch (n.kind)
        {
        case JsonNumber::Kind::Signed:
            out = n.signedValue;
            break;
        case JsonNumber::Kind::Unsigned:
            out = n.unsignedValue;
            break;
        case JsonNumber::Kind::Double:
            out = n.doubleValue;
            break;
        }
        return true;
    }

    bool Object(json& out, int depth)
    {
        ++m_scan.p;
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        m_scan.SkipSpace();
        if (!m_scan.AtEnd() && *m_scan.p == '}')
        {
            ++m_scan.p;
            return true;
        }
        std::string key;
        bool done = false;
        do
        {
            m_scan.SkipSpace();
            if (m_scan.AtEnd() || *m_scan.p != '"' || !String(key)) return false;
            m_scan.SkipSpace();
            if (m_scan.AtEnd() || *m_scan.p != ':') return false;
            ++m_scan.p;
            // Read in place, at the end when the keys come in order: no value is moved and
            // no search made for it. A repeated key keeps its last value, as the general
            // parser does.
            json& value = members.try_emplace(members.end(), std::move(key))->second;
            value = nullptr;
            if (!Value(value, depth)) return false;
        } while (m_scan.Next('}', done));
        return done;
    }

    bool Array(json& out, int depth)
    {
        ++m_scan.p;
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        m_scan.SkipSpace();
        if (!m_scan.AtEnd() && *m_scan.p == ']')
        {
            ++m_scan.p;
            return true;
        }
        // Most arrays in the files are vectors and colours: one block instead of three.
        items.reserve(4);
        bool done = false;
        do
        {
            items.emplace_back();
            if (!Value(items.back(), depth)) return false;
        } while (m_scan.Next(']', done));
        return done;
    }

    JsonScan m_scan;
    int m_maxDepth;
};
} // namespace

bool QuickJson::Parse(std::string_view text, int maxDepth, json& out)
{
    return Reader(text, maxDepth).Document(out);
}
} // namespace sq
