// URL loader: registry and curl multi handle, starting loads by scheme, curl transfers, file
// reads, delivery of completions.
//
// Index:
//   [registry]   the process's CURLM handle, loads in flight, completions waiting for PollAll
//   [loading]    Load: picking the way by the address's scheme
//   [http]       curl easy handles, body with size cap, outcome to error text
//   [file]       file:// paths read from disk with the size cap
//   [delivery]   PollAll, callbacks, Cancel
#include "engine/net/UrlLoader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <sstream>

#include "engine/core/EngineLog.h"
#include "engine/platform/LocalFile.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [registry]

struct UrlLoader::Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;  // set once the handle has been added to it
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
    }
};

struct UrlLoaderRegistry {
    CURLM* multi = nullptr;
    bool bGlobalInit = false;
    bool bInitFailed = false;
    // Curl transfers in flight; they hold their loaders alive until the outcome is known.
    std::vector<std::shared_ptr<UrlLoader>> listActive;
    // Loaders with an outcome or callbacks waiting for the next PollAll.
    std::vector<std::shared_ptr<UrlLoader>> listDeliver;

    UrlLoaderRegistry() = default;
    UrlLoaderRegistry(const UrlLoaderRegistry&) = delete;
    UrlLoaderRegistry& operator=(const UrlLoaderRegistry&) = delete;

    ~UrlLoaderRegistry() {
        // Easy handles go before the multi handle, and both before the global clean-up.
        for (auto& loader : listActive) loader->ReleaseTransfer();
        listActive.clear();
        listDeliver.clear();
        if (multi) curl_multi_cleanup(multi);
        if (bGlobalInit) curl_global_cleanup();
    }

    static UrlLoaderRegistry& Get() {
        static UrlLoaderRegistry registry;
        return registry;
    }

    CURLM* Multi() {
        if (multi || bInitFailed) return multi;
        if (!bGlobalInit) {
            if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
                bInitFailed = true;
                EngineLog::Error("UrlLoader: curl could not be initialised");
                return nullptr;
            }
            bGlobalInit = true;
        }
        multi = curl_multi_init();
        if (!multi) {
            bInitFailed = true;
            EngineLog::Error("UrlLoader: curl multi handle could not be created");
        }
        return multi;
    }

    void Queue(const std::shared_ptr<UrlLoader>& loader) {
        if (loader->m_bQueued) return;
        loader->m_bQueued = true;
        listDeliver.push_back(loader);
    }

    void RemoveActive(const UrlLoader* loader) {
        std::erase_if(listActive, [loader](const auto& l) { return l.get() == loader; });
    }
};

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string SizeCapText(std::size_t maxBytes) {
    return "Size cap exceeded: more than " + std::to_string(maxBytes) + " bytes";
}

std::string SecondsText(float seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

// "%20"-style escapes decoded; malformed escapes are kept as they are.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

UrlLoader::UrlLoader(std::string url, UrlLoadOptions options) : m_strUrl(std::move(url)), m_options(options) {}

UrlLoader::~UrlLoader() = default;

std::size_t UrlLoader::PendingCount() {
    auto& registry = UrlLoaderRegistry::Get();
    std::size_t count = registry.listActive.size();
    for (const auto& loader : registry.listDeliver)
        if (!loader->IsDone()) ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// [loading]

std::shared_ptr<UrlLoader> UrlLoader::Load(const std::string& url, UrlLoadOptions options) {
    std::shared_ptr<UrlLoader> loader(new UrlLoader(url, options));
    std::string lower = Lower(url);
    if (url.empty()) {
        loader->Fail("Empty URL");
    } else if (StartsWith(lower, "jar:")) {
        loader->Fail("jar:file addresses are not available on the desktop: " + url);
    } else if (StartsWith(lower, "file://")) {
        std::string path = url.substr(7);
        if (StartsWith(Lower(path), "localhost/")) path = path.substr(9);
        loader->ReadFile(path);
    } else if (StartsWith(lower, "http://") || StartsWith(lower, "https://")) {
        loader->StartHttp();
    } else {
        loader->Fail("Unsupported URL scheme: " + url);
    }
    return loader;
}

void UrlLoader::Fail(std::string error) {
    m_strError = std::move(error);
    m_listBytes.clear();
    m_state = State::Ready;
    UrlLoaderRegistry::Get().Queue(shared_from_this());
}

// ---------------------------------------------------------------------------------------------
// [http]

void UrlLoader::StartHttp() {
    auto& registry = UrlLoaderRegistry::Get();
    CURLM* multi = registry.Multi();
    if (!multi) {
        Fail("Network unavailable: curl could not be initialised");
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    CURL* easy = transfer->easy;
    if (!easy) {
        Fail("Network unavailable: curl could not create a transfer");
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, m_strUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(this));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &UrlLoader::WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(this));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Neither the address nor a redirect may lead curl to another scheme (file, ftp, ...).
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tilvana");
    if (m_options.timeoutSeconds > 0) {
        long ms = std::max(1L, static_cast<long>(m_options.timeoutSeconds * 1000.0f));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
    }
    if (m_options.maxBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_options.maxBytes));

    CURLMcode added = curl_multi_add_handle(multi, easy);
    if (added != CURLM_OK) {
        Fail(std::string("Network unavailable: ") + curl_multi_strerror(added));
        return;
    }
    transfer->multi = multi;
    m_transfer = std::move(transfer);
    registry.listActive.push_back(shared_from_this());
}

std::size_t UrlLoader::WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* loader = static_cast<UrlLoader*>(user);
    std::size_t n = size * count;
    std::size_t cap = loader->m_options.maxBytes;
    if (cap > 0 && loader->m_listBytes.size() + n > cap) {
        loader->m_bOverCap = true;
        return 0;  // aborts the transfer
    }
    loader->m_listBytes.insert(loader->m_listBytes.end(), data, data + n);
    return n;
}

void UrlLoader::FinishTransfer(int curlCode) {
    CURLcode code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(m_transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    m_nStatusCode = static_cast<int>(status);
    std::string detail = m_transfer->errorBuffer[0] ? m_transfer->errorBuffer : curl_easy_strerror(code);

    if (m_bOverCap || code == CURLE_FILESIZE_EXCEEDED) {
        m_strError = SizeCapText(m_options.maxBytes);
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        m_strError = "Timed out after " + SecondsText(m_options.timeoutSeconds) + " s: " + m_strUrl;
    } else if (code == CURLE_COULDNT_CONNECT) {
        m_strError = "Cannot connect: " + detail;
    } else if (code == CURLE_COULDNT_RESOLVE_HOST) {
        m_strError = "Cannot resolve host: " + detail;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        m_strError = "Unsupported URL scheme: " + detail;
    } else if (code != CURLE_OK) {
        m_strError = "Load failed: " + detail;
    } else if (m_nStatusCode >= 400) {
        m_strError = "HTTP " + std::to_string(m_nStatusCode);
    }
    // The body of an HTTP error page is kept; a broken transfer leaves nothing usable.
    if (code != CURLE_OK) m_listBytes.clear();
    ReleaseTransfer();
    m_state = State::Ready;
}

void UrlLoader::ReleaseTransfer() { m_transfer.reset(); }

// ---------------------------------------------------------------------------------------------
// [file]

void UrlLoader::ReadFile(const std::string& rawPath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string path = rawPath;
    if (!fs::exists(fs::symlink_status(path, ec)) && rawPath.find('%') != std::string::npos) {
        std::string decoded = PercentDecode(rawPath);
        if (fs::exists(fs::symlink_status(decoded, ec))) path = decoded;
    }
    if (path.empty()) {
        Fail("File not found: " + rawPath);
        return;
    }
    // Only a regular file is read, and the open never waits (a FIFO would hold the frame for good).
    std::vector<uint8_t> bytes;
    LocalFileRead read = ReadLocalFile(path, m_options.maxBytes, bytes);
    if (read.outcome != LocalFileRead::Outcome::Read) {
        Fail(read.outcome == LocalFileRead::Outcome::Missing ? "File not found: " + rawPath : read.error);
        return;
    }
    m_listBytes = std::move(bytes);
    m_state = State::Ready;
    UrlLoaderRegistry::Get().Queue(shared_from_this());
}

std::string UrlLoader::GetText() const {
    std::size_t skip = 0;
    if (m_listBytes.size() >= 3 && m_listBytes[0] == 0xEF && m_listBytes[1] == 0xBB && m_listBytes[2] == 0xBF) skip = 3;
    return std::string(m_listBytes.begin() + static_cast<std::ptrdiff_t>(skip), m_listBytes.end());
}

// ---------------------------------------------------------------------------------------------
// [delivery]

void UrlLoader::PollAll() {
    auto& registry = UrlLoaderRegistry::Get();
    if (registry.multi && !registry.listActive.empty()) {
        int running = 0;
        curl_multi_perform(registry.multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(registry.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            int code = static_cast<int>(msg->data.result);
            auto it = std::find_if(registry.listActive.begin(), registry.listActive.end(),
                                   [easy](const auto& l) { return l->m_transfer && l->m_transfer->easy == easy; });
            if (it == registry.listActive.end()) continue;
            std::shared_ptr<UrlLoader> loader = *it;
            registry.listActive.erase(it);
            loader->FinishTransfer(code);
            registry.Queue(loader);
        }
    }

    // Callbacks may start loads, cancel others or poll again; they work on a fresh list.
    std::vector<std::shared_ptr<UrlLoader>> batch;
    batch.swap(registry.listDeliver);
    for (auto& loader : batch) {
        loader->m_bQueued = false;
        loader->Deliver();
    }
}

void UrlLoader::Deliver() {
    if (m_state == State::Ready) m_state = State::Done;
    if (m_state != State::Done) return;
    std::vector<CompleteCallback> callbacks;
    callbacks.swap(m_listCallbacks);
    for (auto& callback : callbacks) {
        try {
            callback(*this);
        } catch (const std::exception& e) {
            EngineLog::Exception(std::string("URL load callback failed: ") + e.what());
        } catch (...) {
            EngineLog::Exception("URL load callback failed");
        }
    }
}

void UrlLoader::OnComplete(CompleteCallback callback) {
    if (callback.IsEmpty() || m_bCancelled) return;
    m_listCallbacks.push_back(std::move(callback));
    if (m_state == State::Done) UrlLoaderRegistry::Get().Queue(shared_from_this());
}

void UrlLoader::Cancel() {
    if (m_state == State::Done) return;
    std::shared_ptr<UrlLoader> self = shared_from_this();  // the registry may hold the last owner
    m_bCancelled = true;
    m_strError = "Cancelled";
    m_listBytes.clear();
    m_listCallbacks.clear();
    if (m_transfer) {
        UrlLoaderRegistry::Get().RemoveActive(this);
        ReleaseTransfer();
    }
    m_state = State::Done;
}

void UrlLoader::CancelAll() {
    auto& registry = UrlLoaderRegistry::Get();
    std::vector<std::shared_ptr<UrlLoader>> loaders = registry.listActive;
    loaders.insert(loaders.end(), registry.listDeliver.begin(), registry.listDeliver.end());
    registry.listDeliver.clear();
    for (auto& loader : loaders) {
        loader->m_bQueued = false;
        loader->m_listCallbacks.clear();
        loader->Cancel();
    }
}

}  // namespace engine
