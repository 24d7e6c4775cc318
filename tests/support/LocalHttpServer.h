// A cpp-httplib server on 127.0.0.1 for tests: a derived class registers its routes on m_server in
// its constructor and then calls Start(). Slow handlers poll m_bStopping so that stopping is quick.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

class LocalHttpServer {
public:
    LocalHttpServer() = default;
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;
    virtual ~LocalHttpServer() { Stop(); }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_nPort) + path; }
    // Lets slow handlers finish at once.
    void Release() { m_bStopping = true; }
    void Stop() {
        m_bStopping = true;
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
    }

protected:
    // Connections queue on the bound socket, so tests need not wait for the thread to accept; but
    // a stop before the accept loop runs would be missed by it (and the join would hang), so Start
    // returns once the loop is running.
    void Start() {
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        for (int i = 0; i < 5000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    httplib::Server m_server;
    std::atomic<bool> m_bStopping{false};

private:
    std::thread m_thread;
    int m_nPort = 0;
};

// A port on 127.0.0.1 that nothing listens on: bound once to get it, then closed.
inline int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

}  // namespace testsupport
