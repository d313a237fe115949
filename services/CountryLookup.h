#pragma once
// The start-up lookup of the player's country: a GET of "/json" on an IP-geolocation service
// whose JSON answer carries "countryCode". Whatever goes wrong (no address, an HTTP error, a slow
// or silent server, an oversized or malformed answer) the code is empty. The request runs on the
// HTTP client's worker; the answer is handed back in the client's Pump on the main thread.

#include "platform/net/HttpClient.h"
#include "platform/scene/PerWorld.h"

#include <functional>
#include <string>
#include <string_view>

class CountryLookup
{
public:
    static constexpr const char* PATH = "/json";
    static constexpr long CONNECT_TIMEOUT_MS = 3000;
    static constexpr long TOTAL_TIMEOUT_MS = 5000;
    static constexpr size_t MAX_ANSWER_BYTES = 16 * 1024;

    // The time-outs in force in the current world; the defaults above unless a test shortened them.
    static long ConnectTimeoutMs() { return connectTimeoutMs; }
    static long TotalTimeoutMs() { return totalTimeoutMs; }
    static void SetTimeouts(long connectMs = CONNECT_TIMEOUT_MS, long totalMs = TOTAL_TIMEOUT_MS)
    {
        connectTimeoutMs = connectMs;
        totalTimeoutMs = totalMs;
    }

    // The service's address ("http://host:port"); empty, the default, means no lookup.
    static const std::string& ServiceAddress() { return lookupAddress; }
    static void SetServiceAddress(const std::string& address) { lookupAddress = address; }

    // The address requested for a service address; empty when it is not an http(s) address.
    static std::string RequestUrl(const std::string& serviceAddress);
    // The member "countryCode" of a JSON object when it is a country code (two or three ASCII
    // letters), as written; empty for anything else.
    static std::string ReadCountryCode(std::string_view body);
    // The code of a finished request, with the failure written to the debug log.
    static std::string ReadResponse(const sq::HttpResponse& response);
    // Starts the lookup; `done` receives the code in a later Pump. Returns 0, and never calls
    // `done`, when the address gives no request.
    static sq::HttpClient::RequestId Start(sq::HttpClient& http, const std::string& serviceAddress,
                                           std::function<void(const std::string& code)> done);

private:
    static inline const sq::PerWorld<std::string> lookupAddress;
    static inline const sq::PerWorld<long> connectTimeoutMs{CONNECT_TIMEOUT_MS};
    static inline const sq::PerWorld<long> totalTimeoutMs{TOTAL_TIMEOUT_MS};
};
