// HTTP transfers on libcurl's multi interface: one process-wide multi handle, one easy handle per
// transfer, the body collected with the size cap, curl's outcome turned into the loader's texts.
//
// libcurl (and the some 27 libraries it brings) is loaded with the first transfer, not at start:
// most runs never make one.
#define CURL_DISABLE_TYPECHECK  // calls go through the pointers below
#include <curl/curl.h>

#include <algorithm>
#include <string>

#include "engine/core/EngineLog.h"
#include "engine/platform/HttpTransfer.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SharedLibrary.h"

namespace engine {

namespace {

// The libcurl functions used here, from the library loaded on first use.
struct CurlApi {
    // decltype takes just the type of each function and never calls or links it, so the pointers
    // keep the header's signatures without tying the program to libcurl at start.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;

    // Loads the library once; false (and the reason) when it or one of the functions is missing.
    bool Load(std::string& error) {
        // This pointer doubles as the loaded flag: it is filled last and set back to null when the
        // table is incomplete.
        if (global_init) return true;
        SharedLibrary lib("libcurl");
        if (!lib.Open({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"}, error)) return false;
        lib.Find(global_cleanup, "curl_global_cleanup");
        lib.Find(multi_init, "curl_multi_init");
        lib.Find(multi_cleanup, "curl_multi_cleanup");
        lib.Find(multi_add_handle, "curl_multi_add_handle");
        lib.Find(multi_remove_handle, "curl_multi_remove_handle");
        lib.Find(multi_perform, "curl_multi_perform");
        lib.Find(multi_info_read, "curl_multi_info_read");
        lib.Find(multi_strerror, "curl_multi_strerror");
        lib.Find(easy_init, "curl_easy_init");
        lib.Find(easy_cleanup, "curl_easy_cleanup");
        lib.Find(easy_setopt, "curl_easy_setopt");
        lib.Find(easy_getinfo, "curl_easy_getinfo");
        lib.Find(easy_strerror, "curl_easy_strerror");
        lib.Find(global_init, "curl_global_init");  // last: it marks the whole table as loaded
        if (!lib.Keep(error)) {
            // The library closes when `lib` goes out of scope, which leaves the other pointers
            // dangling; clearing this one keeps a later Load from reporting success.
            global_init = nullptr;
            return false;
        }
        return true;  // stays loaded for the process
    }
};

// The table holds plain pointers and needs no destructor, so ~CurlMulti can still call through it
// while statics are torn down.
CurlApi& Curl() {
    static CurlApi api;
    return api;
}

class CurlTransfer;

// Owns the multi handle and the global initialisation. The transfers in listActive are not owned:
// Begin adds each one and Release takes it out, so no pointer outlives its transfer.
struct CurlMulti {
    CURLM* multi = nullptr;
    bool bGlobalInit = false;
    bool bInitFailed = false;
    std::vector<CurlTransfer*> listActive;

    CurlMulti() = default;
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;
    ~CurlMulti();

    static CurlMulti& Get() {
        static CurlMulti registry;
        return registry;
    }

    // Creates the multi handle on the first call and returns the same one afterwards. A failure is
    // remembered, so it is logged once and later transfers get nullptr without another attempt at
    // loading.
    CURLM* Multi() {
        if (multi || bInitFailed) return multi;
        if (!bGlobalInit) {
            std::string why;
            if (!Curl().Load(why)) {
                bInitFailed = true;
                EngineLog::Error("UrlLoader: curl could not be initialised: " + why);
                return nullptr;
            }
            if (Curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
                bInitFailed = true;
                EngineLog::Error("UrlLoader: curl could not be initialised");
                return nullptr;
            }
            // Set after success alone, so that the destructor calls global_cleanup just when there
            // is an initialisation to undo.
            bGlobalInit = true;
        }
        multi = Curl().multi_init();
        if (!multi) {
            bInitFailed = true;
            EngineLog::Error("UrlLoader: curl multi handle could not be created");
        }
        return multi;
    }
};

// One request from Begin to TakeOutcome. While AdvanceAll drives curl, WriteBody gathers the body;
// Finish then fills in the status and error text and frees the handle. curl holds raw pointers to
// this object and its error buffer, so it must stay at one address until Release.
class CurlTransfer : public HttpTransfer {
public:
    CurlTransfer(std::string url, float timeoutSeconds, std::size_t maxBytes)
        : m_strUrl(std::move(url)), m_fTimeout(timeoutSeconds), m_nMaxBytes(maxBytes) {}
    ~CurlTransfer() override { Release(); }

    // On false, `error` says why, and whatever was created so far is freed by the destructor
    // through Release.
    bool Begin(std::string& error) {
        CURLM* multi = CurlMulti::Get().Multi();
        if (!multi) {
            error = "Network unavailable: curl could not be initialised";
            return false;
        }
        m_easy = Curl().easy_init();
        if (!m_easy) {
            error = "Network unavailable: curl could not create a transfer";
            return false;
        }
        CURL* easy = m_easy;
        Curl().easy_setopt(easy, CURLOPT_URL, m_strUrl.c_str());
        Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::WriteBody);
        Curl().easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(this));
        Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
        // Keeps curl from using signals for its timeouts, which would disturb a program with
        // several threads.
        Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        // A sixth redirect ends the transfer with a curl error, which Finish reports as "Load
        // failed".
        Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Neither the address nor a redirect may lead curl to another scheme (file, ftp, ...).
        Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (const std::string& agent = Platform::GetIdentity().userAgent; !agent.empty())
            Curl().easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
        if (m_fTimeout > 0) {
            // curl reads 0 ms as no timeout, so a tiny positive value is raised to 1: 0.0004 s
            // would be cut to 0, while 2.5 s gives 2500. A timeout of zero or less sets no limit.
            long ms = std::max(1L, static_cast<long>(m_fTimeout * 1000.0f));
            Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
        }
        // This refuses a body whose announced size is too large before it is downloaded; WriteBody
        // enforces the cap when the size is not known beforehand.
        if (m_nMaxBytes > 0) Curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_nMaxBytes));
        CURLMcode added = Curl().multi_add_handle(multi, easy);
        if (added != CURLM_OK) {
            error = std::string("Network unavailable: ") + Curl().multi_strerror(added);
            return false;
        }
        // Left null when adding fails, so Release frees the easy handle without removing it from a
        // multi handle it never joined.
        m_multi = multi;
        CurlMulti::Get().listActive.push_back(this);
        return true;
    }

    bool TakeOutcome(HttpOutcome& out) override {
        if (!m_bEnded) return false;
        // Moved out rather than copied, so a caller should take the outcome once: a later call
        // still returns true, but the body has gone.
        out = std::move(m_outcome);
        return true;
    }

    CURL* Easy() const { return m_easy; }

    // curl reported the end of the transfer: record the outcome and release the handle.
    void Finish(CURLcode code) {
        long status = 0;
        // Must be read before Release frees the handle. The status stays 0 when no response
        // arrived.
        Curl().easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        m_outcome.statusCode = static_cast<int>(status);
        // The buffer holds curl's more specific message when there is one; otherwise the general
        // text for the code is used.
        std::string detail = m_errorBuffer[0] ? m_errorBuffer : Curl().easy_strerror(code);
        std::string& error = m_outcome.error;
        // Tested first because a write stopped by WriteBody reaches here as a plain write error,
        // which would otherwise be reported as "Load failed".
        if (m_bOverCap || code == CURLE_FILESIZE_EXCEEDED) {
            error = HttpSizeCapText(m_nMaxBytes);
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            error = HttpTimeoutText(m_fTimeout, m_strUrl);
        } else if (code == CURLE_COULDNT_CONNECT) {
            error = "Cannot connect: " + detail;
        } else if (code == CURLE_COULDNT_RESOLVE_HOST) {
            error = "Cannot resolve host: " + detail;
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
            error = "Unsupported URL scheme: " + detail;
        } else if (code != CURLE_OK) {
            error = "Load failed: " + detail;
        } else if (m_outcome.statusCode >= 400) {
            error = "HTTP " + std::to_string(m_outcome.statusCode);
        }
        // The body of an HTTP error page is kept; a broken transfer leaves nothing usable.
        if (code != CURLE_OK) m_outcome.body.clear();
        Release();
        m_bEnded = true;
    }

    // Called from Finish, the destructor and ~CurlMulti, possibly more than once: the handles are
    // nulled, so a repeat does nothing. The easy handle has to leave the multi handle before it is
    // cleaned up.
    void Release() {
        if (m_multi && m_easy) Curl().multi_remove_handle(m_multi, m_easy);
        if (m_easy) Curl().easy_cleanup(m_easy);
        m_easy = nullptr;
        m_multi = nullptr;
        std::erase(CurlMulti::Get().listActive, this);
    }

private:
    static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<CurlTransfer*>(user);
        std::size_t n = size * count;
        auto& body = self->m_outcome.body;
        // With a cap of 100 and 90 bytes held, a chunk of 10 still fits, but one of 20 is dropped
        // whole and ends the transfer. A cap of 0 means no limit.
        if (self->m_nMaxBytes > 0 && body.size() + n > self->m_nMaxBytes) {
            self->m_bOverCap = true;
            return 0;  // aborts the transfer
        }
        body.insert(body.end(), data, data + n);
        return n;
    }

    std::string m_strUrl;
    float m_fTimeout;
    std::size_t m_nMaxBytes;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;  // set once the handle has been added to it
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    bool m_bOverCap = false;
    bool m_bEnded = false;
    HttpOutcome m_outcome;
};

CurlMulti::~CurlMulti() {
    // Easy handles go before the multi handle, and both before the global clean-up.
    std::vector<CurlTransfer*> active = listActive;
    // Walks a copy because Release erases the transfer from listActive.
    for (CurlTransfer* transfer : active) transfer->Release();
    if (multi) Curl().multi_cleanup(multi);
    if (bGlobalInit) Curl().global_cleanup();
}

}  // namespace

std::unique_ptr<HttpTransfer> HttpTransfer::Start(const std::string& url, float timeoutSeconds, std::size_t maxBytes,
                                                  std::string& error) {
    auto transfer = std::make_unique<CurlTransfer>(url, timeoutSeconds, maxBytes);
    if (!transfer->Begin(error)) return nullptr;
    // The caller owns the transfer; destroying it before the end cancels the request through
    // Release.
    return transfer;
}

// Moves all active transfers on by what can be done without waiting, then finishes those that
// ended. It tests the handle directly instead of calling Multi(), so an idle program does not load
// libcurl here.
void HttpTransfer::AdvanceAll() {
    auto& registry = CurlMulti::Get();
    if (!registry.multi || registry.listActive.empty()) return;
    int running = 0;
    Curl().multi_perform(registry.multi, &running);
    int left = 0;
    while (CURLMsg* msg = Curl().multi_info_read(registry.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        auto it = std::find_if(registry.listActive.begin(), registry.listActive.end(),
                               [easy](CurlTransfer* t) { return t->Easy() == easy; });
        // Finish removes the easy handle, which invalidates `msg`, and erases the list entry,
        // which invalidates `it`. The result is therefore passed by value, and neither is used
        // afterwards.
        if (it != registry.listActive.end()) (*it)->Finish(msg->data.result);
    }
}

bool HttpTransfer::EndsWhileWaiting() { return true; }

}  // namespace engine
