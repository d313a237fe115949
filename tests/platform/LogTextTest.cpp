// Log lines from outside data: escapes, the length cap, and the addresses the app may open.

#include "platform/core/LogText.h"

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>

using namespace sq;

TEST(LogText, EscapesWhatCouldDriveATerminalOrForgeALine)
{
    struct Case
    {
        // A std::string because the NUL case gives its length, 8, and a C string would end after
        // "nul".
        std::string in;
        std::string out;
    };
    for (const Case& c : {
             Case{"plain text", "plain text"},
             Case{"two\nlines", "two\\nlines"},
             Case{"cr\rtab\t", "cr\\rtab\\t"},
             Case{"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
             Case{std::string("nul\0byte", 8), "nul\\x00byte"},
             Case{"del\x7f", "del\\x7f"},
             Case{"c1 \xc2\x9b"
                  "31m",
                  "c1 \\u009b31m"},
             Case{"bad \xff\xc3\x28 utf8", "bad \\xff\\xc3( utf8"},
             Case{"cut \xe2\x82", "cut \\xe2\\x82"},
             Case{"bidi \xe2\x80\xae"
                  "evil.exe",
                  "bidi \\u202eevil.exe"},
             Case{"isolate \xe2\x81\xa6x\xe2\x81\xa9", "isolate \\u2066x\\u2069"},
             Case{"line\xe2\x80\xa8sep para\xe2\x80\xa9sep", "line\\u2028sep para\\u2029sep"},
             Case{"zero\xe2\x80\x8bwidth \xef\xbb\xbf"
                  "bom soft\xc2\xadhyphen",
                  "zero\\u200bwidth \\ufeffbom soft\\u00adhyphen"},
             Case{"tag \xf3\xa0\x81\x81", "tag \\U000e0041"},
             Case{"kept: \xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
                  "kept: \xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
         })
        EXPECT_EQ(LogText::Clean(c.in), c.out) << c.in;
}

TEST(LogText, CapsTheLengthAndSaysHowMuchWasLeftOut)
{
    for (size_t size : {size_t(1000), size_t(1024), size_t(1025), size_t(15 * 1024), size_t(100 * 1024)})
    {
        // An x stays one byte but an escape character grows to the four bytes of \x1b, so the cap
        // has to hold for the cleaned text: 1000 of them already make 4000 bytes.
        for (char fill : {'x', '\x1b'})
        {
            std::string line = LogText::Clean(std::string(size, fill));
            EXPECT_LE(line.size(), LogText::MAX_LINE_BYTES) << size;
            // The 40 bytes taken off are room for the closing note that says how many bytes were
            // left out. Text longer than that must carry the note, and shorter text must not.
            bool cut = (fill == 'x' ? size : size * 4) > LogText::MAX_LINE_BYTES - 40;
            EXPECT_EQ(line.find("bytes)") != std::string::npos, cut)
                << size << " " << line.substr(line.size() - 30);
        }
    }
    // Never cut inside a character.
    std::string euros;
    // 2000 euro signs of three bytes each, 6000 in all, so a cut by plain byte count could land
    // inside a character.
    for (int i = 0; i < 2000; ++i)
        euros += "\xe2\x82\xac";
    std::string line = LogText::Clean(euros);
    EXPECT_LE(line.size(), LogText::MAX_LINE_BYTES);
    // A split character would be broken UTF-8 and turn into \x escapes on a second cleaning, so
    // getting the same text back proves that the cut fell between characters.
    EXPECT_EQ(LogText::Clean(line, 100000), line) << "the cut line is clean UTF-8";
    EXPECT_NE(line.find("(+"), std::string::npos);
}

TEST(LogText, EveryLogLineInTheTraceIsClean)
{
    TraceCapture capture;
    Log::Warning("skin \"\x1b[31mred\x1b[0m\"\n[error] forged line" + std::string(20000, 'z'));
    auto lines = capture.OfKind("log");
    ASSERT_EQ(lines.size(), 1u);
    std::string msg = lines[0]["msg"];
    EXPECT_EQ(msg.find('\x1b'), std::string::npos);
    EXPECT_EQ(msg.find('\n'), std::string::npos);
    EXPECT_LE(msg.size(), LogText::MAX_LINE_BYTES);
    // Reading the value from the trace has already undone the JSON escapes, so the backslash seen
    // here was written by the log cleaning.
    EXPECT_EQ(msg.rfind("skin \"\\x1b[31mred", 0), 0u) << msg.substr(0, 40);
}

TEST(Trace, LineAndParagraphSeparatorsStayInsideTheirEventsLine)
{
    World world;
    world.MakeCurrent();
    const std::string file = ::testing::TempDir() + "/sq-trace-separators.jsonl";
    ASSERT_TRUE(Trace::Get().OpenFile(file));
    const std::string text = "one\xe2\x80\xa8two\xe2\x80\xa9three \xe2\x82\xac";
    Trace::Get().Emit("toast", OrderedJson{{"text", text}});
    // Closed before reading so that the event has reached the file.
    Trace::Get().CloseFile();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    // JSON allows U+2028 and U+2029 unescaped inside strings, but some readers take them as line
    // ends, which would break the rule of one event per line.
    EXPECT_EQ(bytes.find("\xe2\x80\xa8"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("\xe2\x80\xa9"), std::string::npos) << bytes;
    // Must hold before the parse below, which expects a single JSON object.
    ASSERT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1) << bytes;
    EXPECT_EQ(nlohmann::json::parse(bytes)["text"], text) << "the escapes read back to the same text";
}

TEST(OpenURL, OpensOnlyWebAndStoreAddressesAndRefusesTheRestWithOneWarning)
{
    World world;
    world.MakeCurrent();
    struct Case
    {
        const char* address;
        bool opened;
    };
    for (const Case& c :
         {Case{"https://play.example/store/apps/details?id=com.vastrel.squishlane", true},
          Case{"http://example.org/privacy", true}, Case{"HTTPS://EXAMPLE.ORG/", true},
          Case{"market://details?id=com.vastrel.squishlane", true}, Case{"https://", false},
          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}, Case{"-h", false},
          Case{"--help https://x", false}, Case{"", false}, Case{"https://example.org/a b", false},
          Case{"https://example.org/\nx", false}, Case{"https://example.org/$(reboot)", true},
          Case{"ftp://example.org", false}, Case{"smb://host/share", false}, Case{"/usr/bin/xterm", false},
          Case{"https://ex\xc3\xa4mple.org", false}})
    {
        TraceCapture capture;
        std::vector<std::string> opened;
        // Records the address instead of launching anything. The lambda refers to the local list,
        // so the opener must be reset before this round of the loop ends.
        Application::SetUrlOpener([&](const std::string& a) { opened.push_back(a); });
        Application::OpenURL(c.address);
        Application::SetUrlOpener(nullptr);
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.address;
        // The trace event must agree with the opener: one for an opened address and none for a
        // refused one.
        EXPECT_EQ(capture.OfKind("url").size(), c.opened ? 1u : 0u) << c.address;
        size_t warnings = 0;
        // The comparison adds 1 for each warning, so log lines of other levels do not affect the
        // count.
        for (const auto& e : capture.OfKind("log"))
            warnings += e["level"] == "warning";
        EXPECT_EQ(warnings, c.opened ? 0u : 1u) << c.address;
    }
}
