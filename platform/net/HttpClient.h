#pragma once
// Asynchronous HTTP GET. A request never blocks the caller: Get returns at once and the answer is
// handed to its callback inside a later Pump(), which the owner calls once per frame on the main
// thread. Every request ends in exactly one callback unless it is cancelled first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sq
{
struct HttpOptions
{
    // Zero or negative time-outs mean the defaults, never "wait forever".
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;
    size_t maxBodyBytes = 1024 * 1024;
};

enum class HttpFailure
{
    None,
    Protocol,       // the server answered with a status other than 2xx
    Connection,     // no answer: refused, unreachable, timed out, address or scheme not allowed
    DataProcessing, // the answer could not be taken: too large, broken transfer
};

struct HttpResponse
{
    bool ok = false;   // a 2xx answer received in full
    long status = 0;   // HTTP status code, 0 when no answer arrived
    std::string body;  // as received (also for error statuses); empty on a failed transfer
    std::string error; // why ok is false; empty when ok
    HttpFailure failure = HttpFailure::None;
};

class HttpClient
{
public:
    using RequestId = uint64_t;
    using Callback = std::function<void(const HttpResponse& response)>;

    virtual ~HttpClient() = default;

    // Called to start a request; returns at once with an id for Cancel.
    virtual RequestId Get(const std::string& url, const HttpOptions& options, Callback callback) = 0;
    // Called when the requester goes away; its callback will not run. Unknown ids are ignored.
    virtual void Cancel(RequestId id) = 0;
    // Called once per frame on the owner's thread; runs the callbacks of finished requests.
    virtual void Pump() = 0;
    // Called by routines that wait; requests started and neither delivered nor cancelled.
    virtual size_t Pending() const = 0;
};
} // namespace sq
