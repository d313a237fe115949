/*
 * Builds the store and privacy addresses from launch options or their defaults, checks them and
 * passes them to the platform to open. For the store, StorePageAddress validates the host and
 * escapes the package, and OpenStorePage logs the reason when no address results. The privacy
 * setting is a whole address, so only its scheme is checked here. Nothing is kept between calls.
 */
#include "screens/StoreLink.h"

#include "core/GameConstanst.h"
#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"

#include <cctype>

using namespace sq;

namespace StoreLink
{
bool IsPlainHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    // The <= lets the loop see the empty label after a trailing dot: for "a." the second pass
    // starts at 2, the size, finds an empty label and refuses the host.
    while (start <= host.size())
    {
        size_t dot = host.find('.', start);
        std::string_view label =
            host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        // As unsigned char, bytes from 0x80 up stay positive, and the range test before isalnum
        // keeps a locale from admitting them.
        for (unsigned char c : label)
            if (!(c < 0x80 && std::isalnum(c)) && c != '-') return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

std::string PercentEncode(std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            // High four bits first, then the low four: a space, 0x20, becomes %20.
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::optional<std::string> StorePageAddress(std::string_view host, std::string_view package,
                                            std::string& problem)
{
    if (!IsPlainHostName(host))
    {
        problem = "the store host setting is not a plain host name: '" + LogText::Clean(host) + "'";
        return std::nullopt;
    }
    if (package.empty())
    {
        problem = "the application has no package identifier";
        return std::nullopt;
    }
    return "https://" + std::string(host) + "/store/apps/details?id=" + PercentEncode(package);
}

std::string StoreHost()
{
    return Application::Option("storeHost", std::string(GameConstanst::STORE_HOST));
}

bool OpenStorePage()
{
    std::string problem;
    std::optional<std::string> address = StorePageAddress(StoreHost(), Application::Identifier(), problem);
    // Both empty returns of StorePageAddress set problem, so the log line has a reason to show.
    if (!address)
    {
        Log::Error("Store page not opened: " + problem);
        return false;
    }
    Application::OpenURL(*address);
    return true;
}

std::string PrivacyPolicyAddress()
{
    return Application::Option("privacyPolicy", std::string(GameConstanst::PRIVACY_POLICY_ADDRESS));
}

bool OpenPrivacyPolicy()
{
    // In the check below, rfind from position 0 can match only at the start, so a scheme further
    // along does not count. The match is case-sensitive.
    std::string address = PrivacyPolicyAddress();
    // Only a web page: a store or any other scheme is no policy page.
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0)
    {
        Log::Error("Privacy policy not opened: the address setting is not a web address: '" +
                   LogText::Clean(address) + "'");
        return false;
    }
    Application::OpenURL(address);
    // True needs the platform's own test of the address as well as the prefix check above.
    return Application::IsOpenableUrl(address);
}
} // namespace StoreLink
