// HTTP transfers on the browser's fetch (emscripten's fetch API): the body into memory, the size cap
// checked as it arrives, the time limit kept here. The browser calls back between frames, on the
// main thread; a transfer dropped in flight is closed (aborted) and forgotten, so that a late
// callback finds nothing.
#include <emscripten/fetch.h>

#include <chrono>
#include <cstring>
#include <unordered_map>

#include "engine/platform/HttpTransfer.h"

namespace engine {

namespace {

class FetchTransfer;
// Leads from the fetch a callback is given to its transfer. An entry exists only between Begin and
// Close, and it holds a plain pointer, so the transfer must close before it is destroyed.
std::unordered_map<emscripten_fetch_t*, FetchTransfer*>& Live() {
    static std::unordered_map<emscripten_fetch_t*, FetchTransfer*> live;
    return live;
}

class FetchTransfer : public HttpTransfer {
public:
    FetchTransfer(std::string url, float timeoutSeconds, std::size_t maxBytes)
        : m_strUrl(std::move(url)), m_fTimeout(timeoutSeconds), m_nMaxBytes(maxBytes),
          m_start(std::chrono::steady_clock::now()) {}
    ~FetchTransfer() override { Close(); }

    bool Begin(std::string& error) {
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.onsuccess = &FetchTransfer::OnSuccess;
        attr.onerror = &FetchTransfer::OnError;
        attr.onprogress = &FetchTransfer::OnProgress;
        m_fetch = emscripten_fetch(&attr, m_strUrl.c_str());
        if (!m_fetch) {
            error = "Network unavailable: the browser could not start a fetch";
            return false;
        }
        // Registered after the fetch has started; this is in time because callbacks come only once
        // control is back with the browser.
        Live()[m_fetch] = this;
        return true;
    }

    // The time limit is checked only here, so it takes effect when the caller polls; zero or less
    // means no limit. The outcome is moved out, so it can be taken once.
    bool TakeOutcome(HttpOutcome& out) override {
        if (!m_bEnded && m_fTimeout > 0 &&
            std::chrono::steady_clock::now() - m_start > std::chrono::duration<float>(m_fTimeout)) {
            // Closed before the outcome is set, so a late success cannot replace the timeout.
            Close();
            End(0, HttpTimeoutText(m_fTimeout, m_strUrl));
        }
        if (!m_bEnded) return false;
        out = std::move(m_outcome);
        return true;
    }

private:
    static FetchTransfer* Find(emscripten_fetch_t* fetch) {
        auto it = Live().find(fetch);
        return it == Live().end() ? nullptr : it->second;
    }

    static void OnSuccess(emscripten_fetch_t* fetch) {
        FetchTransfer* self = Find(fetch);
        if (!self) return;
        // The body and status are read before Close, which releases the fetch and its data.
        self->Collect(fetch);
        int status = fetch->status;
        self->Close();
        self->End(status, status >= 400 ? "HTTP " + std::to_string(status) : std::string());
    }

    static void OnError(emscripten_fetch_t* fetch) {
        FetchTransfer* self = Find(fetch);
        if (!self) return;
        int status = fetch->status;
        if (status >= 400) self->Collect(fetch);  // the error page's body is kept
        self->Close();
        // A failure without an HTTP error status, such as a refused connection, is reported as
        // status 0.
        if (status >= 400) self->End(status, "HTTP " + std::to_string(status));
        else self->End(0, "Cannot connect: " + self->m_strUrl);
    }

    static void OnProgress(emscripten_fetch_t* fetch) {
        FetchTransfer* self = Find(fetch);
        if (!self || self->m_nMaxBytes == 0) return;
        // The announced total ends an oversized transfer early: with a cap of 1000 and a total of
        // 5000, the first progress call stops it. Without a total, the bytes received so far are
        // compared. A size equal to the cap passes.
        uint64_t known = fetch->totalBytes > 0 ? fetch->totalBytes : fetch->dataOffset + fetch->numBytes;
        if (known <= self->m_nMaxBytes) return;
        self->Close();
        self->End(0, HttpSizeCapText(self->m_nMaxBytes));
    }

    // Checks the cap again on the finished body, in case no progress call caught it. The body is
    // then not copied, and End puts the size message in place of the caller's error.
    void Collect(emscripten_fetch_t* fetch) {
        if (m_nMaxBytes > 0 && fetch->numBytes > m_nMaxBytes) {
            m_bOverCap = true;
            return;
        }
        const auto* data = reinterpret_cast<const uint8_t*>(fetch->data);
        if (data) m_outcome.body.assign(data, data + fetch->numBytes);
    }

    void End(int status, std::string error) {
        m_outcome.statusCode = status;
        m_outcome.error = m_bOverCap ? HttpSizeCapText(m_nMaxBytes) : std::move(error);
        // A failed transfer keeps a body only with a status of 400 or more: a 404 page stays,
        // while a timeout (status 0) leaves it empty.
        if (!m_outcome.error.empty() && status < 400) m_outcome.body.clear();
        m_bEnded = true;
    }

    void Close() {
        if (!m_fetch) return;
        // Erased first, because closing a fetch in flight can call onerror, which must no longer
        // find this transfer.
        Live().erase(m_fetch);
        emscripten_fetch_close(m_fetch);
        // Makes a second Close do nothing, as when the destructor follows a finished transfer.
        m_fetch = nullptr;
    }

    std::string m_strUrl;
    float m_fTimeout;
    std::size_t m_nMaxBytes;
    // Set on construction, so the time limit includes starting the fetch.
    std::chrono::steady_clock::time_point m_start;
    emscripten_fetch_t* m_fetch = nullptr;
    bool m_bOverCap = false;
    bool m_bEnded = false;
    HttpOutcome m_outcome;
};

}  // namespace

// Returns null with error filled in when the fetch cannot start; later failures arrive through
// TakeOutcome.
std::unique_ptr<HttpTransfer> HttpTransfer::Start(const std::string& url, float timeoutSeconds, std::size_t maxBytes,
                                                  std::string& error) {
    auto transfer = std::make_unique<FetchTransfer>(url, timeoutSeconds, maxBytes);
    if (!transfer->Begin(error)) return nullptr;
    return transfer;
}

// The browser advances fetches on its own; nothing to do from the frame loop.
void HttpTransfer::AdvanceAll() {}

// A caller that blocks the main thread would keep the callbacks from running, so a transfer cannot
// complete during such a wait.
bool HttpTransfer::EndsWhileWaiting() { return false; }

}  // namespace engine
