#pragma once
// The bridge to the host activity's advert methods: one operation per method, each writing its
// debug log line and calling the method by name. Stateless. When there is no host, no activity or
// no such method, the call is dropped silently: the game never learns whether an advert showed.

#include <string>

class AdvertisingSystem
{
public:
    static void ADShowKaiPing();
    static void ADShowBanner();
    static void ADShowReward(const std::string& award);
    static void ADShowNative();
    static void ADShowNative_IntervalTime();
    static void ADShowNative_IntervalNumber();
    static void ADShowChaPing();
    static void ADShowQuit();
    static void ADShowMoreExciting();
    static void ADShowMobileType();
    static void YinSiZhengCe();

private:
    // `logLine` null writes no line; `arg` null calls the method without an argument.
    static void CallHost(const char* logLine, const char* method, const std::string* arg = nullptr);
};
