// One HTTP(S) GET in flight, advanced from the frame loop without blocking: the platform's part of
// the URL loader. The desktop build does it with libcurl's multi interface, the browser build with
// the browser's fetch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpOutcome {
    int statusCode = 0;  // 0 when no response came
    // Empty on success; otherwise the error text of the URL loader ("HTTP 404", "Timed out ...").
    std::string error;
    std::vector<uint8_t> body;  // kept for an HTTP error status; empty for any other failure
};

class HttpTransfer {
public:
    // Starts a GET. Null when the platform cannot start one; `error` then says why.
    static std::unique_ptr<HttpTransfer> Start(const std::string& url, float timeoutSeconds, std::size_t maxBytes,
                                               std::string& error);
    // Advances every transfer in flight (once a frame, before the transfers are asked).
    static void AdvanceAll();
    // True when a transfer can end while the main thread waits for it, polling: on the desktop. The
    // browser ends its fetches only between frames, once the main thread has returned.
    static bool EndsWhileWaiting();

    virtual ~HttpTransfer() = default;  // a transfer still in flight is abandoned
    // True once the transfer has ended; `out` then holds the outcome (asked once).
    virtual bool TakeOutcome(HttpOutcome& out) = 0;
};

// Shared error texts of the transports.
std::string HttpSizeCapText(std::size_t maxBytes);
std::string HttpTimeoutText(float timeoutSeconds, const std::string& url);

}  // namespace engine
