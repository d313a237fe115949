#pragma once
// Servers on 127.0.0.1 for tests that talk HTTP: a cpp-httplib server on its own thread whose
// handlers can wait without holding up shutdown, a listener that never answers, a port that
// refuses, and a body streamed without a length.

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

inline std::string LoopbackUrl(int port, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// Binds the socket to a free port on 127.0.0.1; the port, or 0 when that failed.
inline int BindFreeLoopbackPort(int fd)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Routes go on Http() first; Start() then serves them. Handlers that wait do so through WaitFor,
// so that destruction wakes them instead of waiting out their time.
class LoopbackServer
{
public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer()
    {
        Change([this] { m_stopping = true; });
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
    }

    httplib::Server& Http() { return m_server; }

    void Start()
    {
        using namespace std::chrono_literals;
        // One request per connection: kept-alive connections would hold the server's few threads.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

    bool Running() const { return m_port > 0 && m_server.is_running(); }
    std::string Url(const std::string& path) const { return LoopbackUrl(m_port, path); }

    // Blocks a handler until the predicate holds (read under the lock), the server stops, or 30 s pass.
    template <typename Predicate> void WaitFor(Predicate predicate)
    {
        using namespace std::chrono_literals;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, 30s, [&] { return m_stopping || predicate(); });
    }

    // Runs the change under the lock, then wakes the waiting handlers.
    template <typename Action> void Change(Action action)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            action();
        }
        m_changed.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
};

// Completes connections (through the kernel's backlog) and never says a word.
class SilentListener
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int port = BindFreeLoopbackPort(m_fd);
        if (port > 0 && ::listen(m_fd, 16) == 0) m_port = port;
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    ~SilentListener() { ::close(m_fd); }
    int Port() const { return m_port; }
    std::string Url(const std::string& path = "") const { return LoopbackUrl(m_port, path); }

private:
    int m_fd = -1;
    int m_port = 0;
};

// An address on a port nothing listens on.
inline std::string RefusedUrl(const std::string& path = "")
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = BindFreeLoopbackPort(fd);
    ::close(fd);
    return LoopbackUrl(port, path);
}

// Chunks of one character until at least totalBytes have gone, so no length warns the client.
inline void SetChunkedBody(httplib::Response& res, const char* contentType, size_t totalBytes, char fill)
{
    res.set_chunked_content_provider(
        contentType,
        [chunk = std::string(64 * 1024, fill), totalBytes](size_t offset, httplib::DataSink& sink)
        {
            if (offset >= totalBytes)
                sink.done();
            else
                sink.write(chunk.data(), chunk.size());
            return true;
        });
}
