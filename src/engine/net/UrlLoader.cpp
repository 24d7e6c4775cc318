// URL loader: registry, starting loads by scheme, HTTP transfers (the platform's), file reads,
// delivery of completions.
//
// Index:
//   [registry]   loads in flight, completions waiting for PollAll
//   [loading]    Load: picking the way by the address's scheme
//   [http]       the platform's transfer, its outcome
//   [file]       file:// paths read from disk with the size cap
//   [delivery]   PollAll, callbacks, Cancel
#include "engine/net/UrlLoader.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <sstream>

#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/Guard.h"
#include "engine/core/Strings.h"
#include "engine/core/Time.h"
#include "engine/platform/HttpTransfer.h"
#include "engine/platform/LocalFile.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [registry]

struct UrlLoader::Transfer {
    std::unique_ptr<HttpTransfer> http;
};

struct UrlLoaderRegistry {
    // HTTP transfers in flight; they hold their loaders alive until the outcome is known.
    std::vector<std::shared_ptr<UrlLoader>> listActive;
    // Loaders with an outcome or callbacks waiting for the next PollAll.
    std::vector<std::shared_ptr<UrlLoader>> listDeliver;

    UrlLoaderRegistry() = default;
    UrlLoaderRegistry(const UrlLoaderRegistry&) = delete;
    UrlLoaderRegistry& operator=(const UrlLoaderRegistry&) = delete;

    ~UrlLoaderRegistry() {
        for (auto& loader : listActive) loader->ReleaseTransfer();
        listActive.clear();
        listDeliver.clear();
    }

    // The running engine's loads: cancelled and released with its state.
    static UrlLoaderRegistry& Get() { return EngineState::Current().Get<UrlLoaderRegistry>(); }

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

bool UrlLoader::CanWaitInPlace() { return HttpTransfer::EndsWhileWaiting(); }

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
    std::string error;
    std::unique_ptr<HttpTransfer> http =
        HttpTransfer::Start(m_strUrl, m_options.timeoutSeconds, m_options.maxBytes, error);
    if (!http) {
        Fail(error);
        return;
    }
    m_transfer = std::make_unique<Transfer>();
    m_transfer->http = std::move(http);
    UrlLoaderRegistry::Get().listActive.push_back(shared_from_this());
}

bool UrlLoader::FinishTransfer() {
    HttpOutcome outcome;
    if (!m_transfer || !m_transfer->http->TakeOutcome(outcome)) return false;
    m_nStatusCode = outcome.statusCode;
    m_strError = std::move(outcome.error);
    m_listBytes = std::move(outcome.body);
    ReleaseTransfer();
    m_state = State::Ready;
    return true;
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
    if (!registry.listActive.empty()) {
        HttpTransfer::AdvanceAll();
        std::vector<std::shared_ptr<UrlLoader>> active = registry.listActive;
        for (auto& loader : active) {
            if (!loader->FinishTransfer()) continue;
            registry.RemoveActive(loader.get());
            registry.Queue(loader);
        }
        // Transfers in flight are looked at a few times a second while the screen is still.
        if (!registry.listActive.empty()) Time::RequestFrameInUnscaled(1.0f / 30.0f);
    }

    // Callbacks may start loads, cancel others or poll again; they work on a fresh list.
    std::vector<std::shared_ptr<UrlLoader>> batch;
    batch.swap(registry.listDeliver);
    if (!batch.empty()) Time::RequestNextFrame();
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
        Guard::Run("URL load callback", [&] { callback(*this); });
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
