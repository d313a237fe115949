/*
 * Parses JSON text into one flat array of records, looks members up in it and converts it to
 * nlohmann::json. Parse copies the text and hands it to a JsonTreeReader, whose recursive Value
 * pushes one record per value onto a stack; Close moves a finished container's items into the
 * tree. Strings are decoded inside the copied text, and records refer to text and items by offset
 * or index, so those mean something only together with their own tree. Children are written before
 * their parent, and the root comes last.
 */
#include "platform/json/JsonTree.h"

#include "platform/json/JsonScan.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

namespace sq
{
// Reads with the same scanner as QuickJson (JsonScan), into records. A container's
// records are written once it closes: its items wait on a stack until then, so that each
// container's items lie side by side in the tree.
class JsonTreeReader
{
public:
    // Keeps the address of the tree's text, which must not be reallocated while the reader is at
    // work.
    JsonTreeReader(JsonTree& tree, int maxDepth)
        : m_tree(tree), m_text(tree.m_text.data()), m_scan(m_text, m_text + tree.m_text.size()),
          m_maxDepth(maxDepth)
    {
    }

    bool Document()
    {
        // About one record per eight bytes of the shipped files.
        m_tree.m_values.reserve(m_tree.m_text.size() / 8 + 1);
        if (!Value(0)) return false;
        m_scan.SkipSpace();
        if (!m_scan.AtEnd()) return false;
        m_tree.m_values.push_back(m_stack.back());
        return true;
    }

private:
    using Kind = JsonTree::Kind;
    using Record = JsonTree::Value;

    // Pushes one record on success.
    bool Value(int depth)
    {
        m_scan.SkipSpace();
        if (m_scan.AtEnd()) return false;
        switch (*m_scan.p)
        {
        // The root has depth 0. With m_maxDepth = 0, [1] is read but the inner array of [[1]] is
        // refused; scalars are not checked. The limit also bounds the recursion.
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
        // Just the prefix is compared: truex passes here and fails later at the x, where a
        // separator or the end is due.
        if (!m_scan.Literal(word)) return false;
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
        // For [1,[2,3]] the inner array closes first: 2 and 3 go to indexes 0 and 1, and its
        // record gets at = 0. Then 1 and that record go to 2 and 3, so the outer one gets at = 2.
        // The size must be read before the insert changes it.
        Record r;
        r.kind = kind;
        r.count = static_cast<uint32_t>(count);
        r.at = static_cast<uint32_t>(m_tree.m_values.size());
        m_tree.m_values.insert(m_tree.m_values.end(), m_stack.begin() + static_cast<std::ptrdiff_t>(base),
                               m_stack.end());
        m_stack.resize(base);
        m_stack.push_back(r);
    }

    // Keys and values alternate on the stack, so key i sits at base + 2 * i. Keys are compared
    // decoded. Up to 16 members, the pairwise test takes at most 120 comparisons and no
    // allocation.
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
        ++m_scan.p;
        const size_t base = m_stack.size();
        m_scan.SkipSpace();
        // An empty object is settled here because the loop below demands a member, which is also
        // why {"a":1,} fails.
        if (!m_scan.AtEnd() && *m_scan.p == '}')
        {
            ++m_scan.p;
            Close(base, Kind::Object, 0);
            return true;
        }
        bool done = false;
        do
        {
            m_scan.SkipSpace();
            if (m_scan.AtEnd() || *m_scan.p != '"' || !String()) return false;
            m_scan.SkipSpace();
            if (m_scan.AtEnd() || *m_scan.p != ':') return false;
            ++m_scan.p;
            if (!Value(depth)) return false;
        } while (m_scan.Next('}', done));
        // Next returns false both at the closing brace and at anything wrong; `done` tells them
        // apart.
        if (!done) return false;
        const size_t count = (m_stack.size() - base) / 2;
        // Must precede Close, which takes the keys off the stack.
        if (RepeatsAKey(base, count)) return false;
        Close(base, Kind::Object, count);
        return true;
    }

    bool Array(int depth)
    {
        ++m_scan.p;
        const size_t base = m_stack.size();
        m_scan.SkipSpace();
        if (!m_scan.AtEnd() && *m_scan.p == ']')
        {
            ++m_scan.p;
            Close(base, Kind::Array, 0);
            return true;
        }
        bool done = false;
        do
        {
            if (!Value(depth)) return false;
        } while (m_scan.Next(']', done));
        if (!done) return false;
        // A successful Value leaves exactly one record, however much is nested in it, so the
        // stack's growth is the item count.
        Close(base, Kind::Array, m_stack.size() - base);
        return true;
    }

    // The decoded string is never longer than its source, so it is written over the bytes
    // already read: `out` trails the scan.
    struct InPlace
    {
        // For the source a\nb, four bytes are read and three written: after the escape `out` is
        // one byte behind, so b moves down by one. Source and target can overlap, hence memmove.
        char* out;
        void Run(const char* from, const char* to)
        {
            const size_t n = static_cast<size_t>(to - from);
            if (out != from) std::memmove(out, from, n);
            out += n;
        }
        void Escaped(char c) { *out++ = c; }
    };

    bool String()
    {
        char* const start = m_text + (m_scan.p - m_text) + 1;
        InPlace sink{start};
        if (!m_scan.String(sink)) return false;
        Record r;
        r.kind = Kind::String;
        r.count = static_cast<uint32_t>(sink.out - start);
        r.at = static_cast<uint32_t>(start - m_text);
        m_stack.push_back(r);
        return true;
    }

    bool Number()
    {
        JsonNumber n;
        if (!m_scan.Number(n)) return false;
        Record r;
        switch (n.kind)
        {
        case JsonNumber::Kind::Signed:
            r.kind = Kind::Signed;
            r.signedValue = n.signedValue;
            break;
        case JsonNumber::Kind::Unsigned:
            r.kind = Kind::Unsigned;
            r.unsignedValue = n.unsignedValue;
            break;
        case JsonNumber::Kind::Double:
            r.kind = Kind::Double;
            r.doubleValue = n.doubleValue;
            break;
        }
        m_stack.push_back(r);
        return true;
    }

    // m_scan is built from m_text, so m_text must stay declared before it.
    JsonTree& m_tree;
    char* m_text;
    JsonScan m_scan;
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

// A linear search; keys are unique, so the first match is the sole one. A member holding JSON null
// gives a pointer to its record, while an absent one gives nullptr.
const JsonTree::Value* JsonTree::Find(const Value& object, std::string_view key) const
{
    if (object.kind != Kind::Object) return nullptr;
    for (size_t i = 0; i < object.count; ++i)
        if (Key(object, i) == key) return &Member(object, i);
    return nullptr;
}

// Copies the value with all that lies below it, recursing no deeper than the parse allowed. `v`
// must come from this tree.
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
    // nlohmann::json sorts members by name, so the order of the text is not kept.
    nlohmann::json out = nlohmann::json::object();
    for (size_t i = 0; i < v.count; ++i)
        out[std::string(Key(v, i))] = ToJson(Member(v, i));
    return out;
}
} // namespace sq
