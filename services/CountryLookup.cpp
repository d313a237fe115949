/*
 * Builds the request for a geolocation service and reduces its answer to a country code or an
 * empty string. Start checks the address and queues the GET; when it finishes, ReadResponse sorts
 * out transport failures and ReadCountryCode checks the JSON before the caller's callback runs.
 */
#include "services/CountryLookup.h"

#include "platform/core/Log.h"
#include "platform/json/SafeJson.h"

#include <algorithm>
#include <cctype>

using namespace sq;

namespace
{
// The size test must come first, because std::equal reads as many characters of the text as the
// prefix has. The casts matter because tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b)
                      { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

// Spelled-out ASCII ranges keep the result independent of the locale: "US" and "usa" pass, "U1"
// does not.
bool IsCountryCode(const std::string& code)
{
    return (code.size() == 2 || code.size() == 3) &&
           std::all_of(code.begin(), code.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}
} // namespace

std::string CountryLookup::RequestUrl(const std::string& serviceAddress)
{
    std::string url = serviceAddress;
    if (url.empty()) return {};
    // Rejects spaces and control characters. The cast keeps bytes from 0x80 up from comparing as
    // negative and being rejected too.
    if (std::any_of(url.begin(), url.end(), [](char c) { return (unsigned char)c <= ' ' || c == 0x7f; }))
        return {};
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://"))
    {
        if (url.find("://") != std::string::npos) return {};
        url = "http://" + url;
    }
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + PATH;
}

std::string CountryLookup::ReadCountryCode(std::string_view body)
{
    if (body.empty()) return {};
    auto parsed = SafeJson::Parse(body, MAX_ANSWER_BYTES);
    if (!parsed)
    {
        Log::Warning("Geolocation answer is not usable JSON: " + parsed.error);
        return {};
    }
    const nlohmann::json& doc = *parsed.value;
    if (!doc.is_object()) return {};
    auto it = doc.find("countryCode");
    // The type is checked first because get<std::string>() throws on any other JSON type.
    if (it == doc.end() || !it->is_string()) return {};
    std::string code = it->get<std::string>();
    // Checking before the log line below keeps arbitrary server text out of the log and away from
    // the caller.
    if (!IsCountryCode(code))
    {
        Log::Warning("Geolocation answer: countryCode is not a country code");
        return {};
    }
    Log::Info("tosvik: countryCode: " + code);
    return code;
}

std::string CountryLookup::ReadResponse(const HttpResponse& response)
{
    if (!response.ok)
    {
        if (response.failure == HttpFailure::Protocol)
            Log::Warning("HTTP Error: " + response.error);
        else
            Log::Warning("Error: " + response.error);
        return {};
    }
    return ReadCountryCode(response.body);
}

HttpClient::RequestId CountryLookup::Start(HttpClient& http, const std::string& serviceAddress,
                                           std::function<void(const std::string& code)> done)
{
    std::string url = RequestUrl(serviceAddress);
    if (url.empty())
    {
        // An empty address means the lookup is turned off, so it passes without a warning.
        if (!serviceAddress.empty())
            Log::Warning("Geolocation address is not an http address: " + serviceAddress);
        return 0;
    }
    HttpOptions options;
    options.connectTimeoutMs = connectTimeoutMs;
    options.totalTimeoutMs = totalTimeoutMs;
    options.maxBodyBytes = MAX_ANSWER_BYTES;
    // The callback is moved into the request and so outlives this call. It also runs after a
    // failed request, with an empty code.
    return http.Get(url, options,
                    [done = std::move(done)](const HttpResponse& response)
                    {
                        std::string code = ReadResponse(response);
                        if (done) done(code);
                    });
}
