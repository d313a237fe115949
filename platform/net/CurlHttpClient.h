#pragma once
// The HTTP client on libcurl: one worker thread drives every transfer through a multi handle.
// Only http and https, no redirects, both time-outs always set, the body counted as it arrives
// and the transfer stopped past the cap. Destroying the client stops its transfers at once.

#include "platform/net/HttpClient.h"

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sq
{
class CurlHttpClient : public HttpClient
{
public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    RequestId Get(const std::string& url, const HttpOptions& options, Callback callback) override;
    void Cancel(RequestId id) override;
    void Pump() override;
    size_t Pending() const override { return m_callbacks.size(); }

private:
    struct Transfer;
    struct Finished
    {
        RequestId id;
        HttpResponse response;
    };

    void WorkerLoop();
    void Wake();
    void StartOnce();

    // Main thread only.
    RequestId m_nextId = 1;
    std::unordered_map<RequestId, Callback> m_callbacks;

    // Shared with the worker, under m_mutex.
    std::mutex m_mutex;
    bool m_stop = false;
    std::vector<std::unique_ptr<Transfer>> m_queued;
    std::vector<RequestId> m_cancelled;
    std::vector<Finished> m_finished;

    void* m_multi = nullptr; // CURLM*, used by the worker; curl_multi_wakeup is safe from any thread
    bool m_started = false;  // the library, the multi handle and the worker come with the first request
    std::string m_startError;
    std::thread m_worker;
};
} // namespace sq
