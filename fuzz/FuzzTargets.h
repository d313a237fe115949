#pragma once
// The readers of outside input, each as one function of the raw bytes. The libFuzzer programs in
// this folder call them, and the regression test replays every committed input through them in
// the ordinary build. Each checks what must hold of its reader's result and aborts when it does not.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz
{
using Target = int (*)(const uint8_t* data, size_t size);

struct NamedTarget
{
    const char* name; // also the folder of its inputs under fuzz/regressions/
    Target run;
};

int TemplateAndLevel(const uint8_t* data, size_t size);
int UserRecord(const uint8_t* data, size_t size);
int ShopRecord(const uint8_t* data, size_t size);
int GeolocationAnswer(const uint8_t* data, size_t size);
int InputScriptText(const uint8_t* data, size_t size);
int HostAnswer(const uint8_t* data, size_t size);
int LogLine(const uint8_t* data, size_t size);
// A level file played the way `run --headless --level-file` plays it: the pre-play check, then
// the first seconds with the strong bot.
int LevelPlay(const uint8_t* data, size_t size);

inline constexpr NamedTarget TARGETS[] = {
    {"template", TemplateAndLevel},
    {"user_record", UserRecord},
    {"shop_record", ShopRecord},
    {"geolocation", GeolocationAnswer},
    {"input_script", InputScriptText},
    {"host_answer", HostAnswer},
    {"log_line", LogLine},
    {"level_play", LevelPlay},
};
} // namespace fuzz
