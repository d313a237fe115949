/*
 * Each target hands one raw byte string to a reader or a whole subsystem and checks with Require
 * what must hold of the result, for whatever input. A refusal is a normal outcome, though several
 * targets insist that it comes with a reason. Where the code under test reads from disk, the input
 * is first written to a temp folder named after the process id, so that fuzzers running side by
 * side do not overwrite each other's file. Worlds and sessions are built anew for each input,
 * while the folders are made once per process.
 */
#include "fuzz/FuzzTargets.h"

#include "app/GameSession.h"
#include "app/LevelCheck.h"
#include "level/Level.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/input/InputScript.h"
#include "platform/json/JsonTree.h"
#include "platform/json/QuickJson.h"
#include "platform/json/SafeJson.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"
#include "profile/ShopSave.h"
#include "profile/UserData.h"
#include "run/Bot.h"
#include "run/RunReport.h"
#include "services/AdEmpty.h"
#include "services/CountryLookup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz
{
namespace
{
// What must hold; a broken promise is a crash the fuzzer keeps.
void Require(bool condition, const char* what)
{
    // Writes straight to stderr because the fuzz program switches sq::Log off. It aborts rather
    // than asserts, so the check also holds in builds that define NDEBUG.
    if (condition) return;
    std::fprintf(stderr, "fuzz: broken: %s\n", what);
    std::abort();
}

// The view borrows the input and has no terminating zero, so readers must go by its size; zero
// bytes inside it count as text.
std::string_view Text(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// An independent check of LogText's output: at most `cap` bytes, valid UTF-8, no control
// characters and none of the listed hidden ones.
bool CleanLine(const std::string& line, size_t cap)
{
    if (line.size() > cap || sq::SafeJson::FindInvalidUtf8(line) != std::string::npos) return false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        unsigned char c = (unsigned char)line[i];
        if (c < 0x20 || c == 0x7F) return false;
        // The controls U+0080 to U+009F are encoded as C2 80 to C2 9F: C2 85 is rejected, C2 A0
        // passes. The UTF-8 check above ensures that C2 is a lead byte here.
        if (c == 0xC2 && i + 1 < line.size() && (unsigned char)line[i + 1] < 0xA0) return false;
    }
    // A few of the invisible and reordering characters the cleaner escapes.
    for (const char* hidden : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE", "\xE2\x80\x8B", "\xEF\xBB\xBF",
                               "\xE2\x81\xA6", "\xC2\xAD"})
        if (line.find(hidden) != std::string::npos) return false;
    return true;
}

// An assets folder of the real packaged sections and effects, whose level 1 is the input.
const fs::path& AssetsRoot()
{
    // Made on the first call and reused. Levels is a real folder while its neighbours are links,
    // so writing Level1.json cannot touch the packaged levels. A link that cannot be made, for
    // instance because it already exists, is passed over.
    static const fs::path root = []
    {
        fs::path dir = fs::temp_directory_path() / ("sq-fuzz-assets-" + std::to_string(::getpid()));
        fs::create_directories(dir / "Levels");
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(sq::Resources::DefaultRoot(), ec))
            if (entry.path().filename() != "Levels")
                fs::create_directory_symlink(entry.path(), dir / entry.path().filename(), ec);
        return dir;
    }();
    return root;
}
} // namespace

int TemplateAndLevel(const uint8_t* data, size_t size)
{
    // The two quick readers may refuse anything, but what they take they must take exactly as
    // the general parser does: the loader trusts them with every file.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json quick;
    const bool quickTook = sq::QuickJson::Parse(text, sq::Resources::MAX_RESOURCE_DEPTH, quick);
    const std::optional<sq::JsonTree> tree = sq::JsonTree::Parse(text, sq::Resources::MAX_RESOURCE_DEPTH);
    if (quickTook || tree)
    {
        // With exceptions off, a refusal comes back as a discarded value. The general parser runs
        // only when a quick reader accepted the text, since a refusal by both leaves nothing to
        // compare.
        nlohmann::json general = nlohmann::json::parse(text, nullptr, false);
        Require(!general.is_discarded(), "a quick reader took what the general parser refuses");
        if (quickTook) Require(quick == general, "the quick reader read a value otherwise");
        if (tree) Require(tree->ToJson(tree->Root()) == general, "the flat tree read a value otherwise");
    }
    {
        // The inner block closes the stream, which flushes the file before the loader below opens
        // it.
        std::ofstream out(AssetsRoot() / "Levels" / "Level1.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    sq::World world;
    world.MakeCurrent();
    world.resources().SetRoot(AssetsRoot());
    world.CreateScene("Gameplay");
    if (const sq::Template* level = world.resources().LoadTemplate(world, "Levels/Level1"))
        if (sq::SceneObject* copy = level->Instantiate(world))
        {
            // A template may load without a Level on its root; then only the frame below runs. A
            // Level is initialised only after Validate accepts it.
            if (Level* l = copy->GetComponent<Level>())
            {
                std::string error;
                const bool valid = l->Validate(error);
                Require(valid == error.empty(), "a level is refused exactly when a reason is given");
                if (valid) l->Init();
            }
            // The frame runs for refused levels too, so components instantiated from odd data
            // still get an update.
            world.Frame(1.0f / 60.0f);
        }
    return 0;
}

int UserRecord(const uint8_t* data, size_t size)
{
    std::vector<std::string> problems;
    std::string error;
    if (std::optional<UserData> d = UserData::Read(Text(data, size), &problems, &error))
    {
        // The comparison is between two records, not between texts: Read may repair or drop what
        // it finds in the input, but what Write produces must survive another Read unchanged.
        const std::string written = d->Write();
        std::optional<UserData> again = UserData::Read(written);
        Require(again && *again == *d, "a record read back from its own text is the same record");
        // Both comparisons are false for NaN, so this also rules out a progress that is not a
        // number.
        Require(d->skinProgress >= 0.0f && d->skinProgress <= 1.0f, "skin progress lies in 0..1");
        Require(d->keyAmount >= 0 && d->unlockSkinIndex >= 0, "counts are not negative");
    }
    else
        Require(!error.empty(), "an unreadable record says why");
    return 0;
}

// The same round trip as for the user record, but without collecting the repaired problems: null
// is passed in their place.
int ShopRecord(const uint8_t* data, size_t size)
{
    std::string error;
    if (std::optional<ShopSave> s = ShopSave::Read(Text(data, size), nullptr, &error))
    {
        std::optional<ShopSave> again = ShopSave::Read(s->Write());
        Require(again && *again == *s, "a record read back from its own text is the same record");
    }
    else
        Require(!error.empty(), "an unreadable record says why");
    return 0;
}

int GeolocationAnswer(const uint8_t* data, size_t size)
{
    // An empty code is an accepted answer, meaning none was found. "de" passes both checks, while
    // "d1" would pass the length check and stop at the letters.
    const std::string code = CountryLookup::ReadCountryCode(Text(data, size));
    Require(code.empty() || code.size() == 2 || code.size() == 3, "a code has two or three letters");
    for (char c : code)
        Require((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), "a code is ASCII letters");
    return 0;
}

int InputScriptText(const uint8_t* data, size_t size)
{
    sq::InputScript script;
    const bool loaded = script.LoadText(Text(data, size), "fuzz.json");
    // Success and the error text must agree both ways: an accepted script with an error left over
    // fails as surely as a silent refusal.
    Require(loaded == script.Error().empty(), "a script is refused exactly when an error is given");
    Require(loaded || script.Actions().empty(), "a refused script keeps no actions");
    long previous = -1;
    for (const sq::ScriptAction& a : script.Actions())
    {
        Require(a.frame >= 0, "frames are not negative");
        (void)previous;
        previous = a.frame;
    }
    // Feeding stops at frame 1000, so a script naming frame 1000000 costs 1001 calls at most
    // instead of a million and one.
    sq::InputState input;
    for (long f = 0; f <= std::min<long>(script.LastFrame(), 1000); ++f)
        script.Feed(f, input);
    return 0;
}

// Three of four first-byte values select the real answer method; the others serve as a one-byte
// method name. Byte 0x41 is 65, 65 % 4 is 1, so the answer method is called; byte 0x44 is 68,
// which divides evenly, so the method is "D".
int HostAnswer(const uint8_t* data, size_t size)
{
    // First byte: which method the host names; the rest: its one string.
    const std::string method = size > 0 && data[0] % 4 != 0
                                   ? AdEmpty::ANSWER_METHOD
                                   : std::string(Text(data, std::min<size_t>(size, 1)));
    // The min keeps the offset at 0 for empty input, which gives an empty method name and an empty
    // argument.
    const std::string arg(Text(data + std::min<size_t>(size, 1), size - std::min<size_t>(size, 1)));
    sq::World world;
    world.MakeCurrent();
    world.CreateScene("Gameplay");
    sq::SceneObject* object = world.CreateObject("AdvertisingSystem");
    AdEmpty* facade = object->AddComponent<AdEmpty>();
    world.Frame(1.0f / 60.0f);
    int granted = 0;
    facade->onReward = [&granted] { ++granted; };
    // Time is stopped before the message so that a resume can be seen: the scale must end at 1
    // after an answer and stay at 0 after any other method.
    world.time.timeScale = 0.0f;
    world.SendHostMessage("AdvertisingSystem", method, arg);
    world.Frame(1.0f / 60.0f);
    const bool answer = method == AdEmpty::ANSWER_METHOD;
    // Byte 0x01 followed by "Reward" grants once and resumes time. Followed by "Rewarded" it
    // grants nothing, yet time still resumes.
    Require(granted == (answer && arg == "Reward" ? 1 : 0), "only the exact answer \"Reward\" grants, once");
    Require(world.time.timeScale == (answer ? 1.0f : 0.0f), "an answer resumes game time");
    // The callback refers to the local `granted`, which dies before `world` because it is declared
    // later. The object is destroyed, and one more frame run, while the counter still exists.
    world.Destroy(object);
    world.Frame(1.0f / 60.0f);
    return 0;
}

// Input that fails the pre-play check ends there; input that passes must start and build. At 60
// frames a second the 240 frames are four seconds of play.
int LevelPlay(const uint8_t* data, size_t size)
{
    // The seconds a level is played: past the start, into the first elements.
    constexpr int FRAMES = 240;
    static const fs::path dir = []
    {
        fs::path d = fs::temp_directory_path() / ("sq-fuzz-level-" + std::to_string(::getpid()));
        fs::create_directories(d / "data");
        return d;
    }();
    const fs::path file = dir / "level.json";
    {
        // Closing the stream at the end of this block puts the whole file on disk before
        // CheckLevelFile reads it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::string problem;
    if (!CheckLevelFile(file.string(), problem))
    {
        Require(!problem.empty(), "a refused level says why");
        return 0;
    }
    LaunchOptions options;
    options.command = "run";
    options.headless = true;
    options.levelFile = file.string();
    options.memoryStore = true;
    options.bot = "strong";
    options.dataDir = (dir / "data").string();
    {
        // The block ends the session before its data folder is deleted below.
        GameSession session(options);
        std::string error;
        Require(session.Start(true, error), "a level that passed the check starts");
        Bot bot(options.bot);
        for (int f = 0; f < FRAMES && !RunReport::Current().finished; ++f)
        {
            // The order matters: BeginFrame opens the input frame, the bot then writes its moves,
            // and the session frame plays them.
            session.Input().BeginFrame();
            bot.Step(session.World(), session.Input());
            session.Frame(1.0f / 60.0f);
        }
        Require(RunReport::Current().outcome != "error", "a level that passed the check builds");
        session.Quit();
    }
    // The analytics log would grow with every input.
    std::error_code ec;
    // The folder is made again because the static initialiser above creates it only once per
    // process. The error code keeps a failed clean-up from throwing.
    fs::remove_all(dir / "data", ec);
    fs::create_directories(dir / "data", ec);
    return 0;
}

// Cleans the same text under both caps, the whole-line one and the quote one, since cutting at a
// different byte can split a different character.
int LogLine(const uint8_t* data, size_t size)
{
    const std::string_view text = Text(data, size);
    const std::string line = sq::LogText::Clean(text);
    Require(CleanLine(line, sq::LogText::MAX_LINE_BYTES),
            "a cleaned line is short, UTF-8 and free of controls");
    const std::string quote = sq::LogText::Clean(text, sq::LogText::MAX_QUOTE_BYTES);
    Require(CleanLine(quote, sq::LogText::MAX_QUOTE_BYTES), "a cleaned quote keeps its cap");
    return 0;
}
} // namespace fuzz
