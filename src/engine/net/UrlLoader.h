// Non-blocking URL loads, polled once a frame on the main thread. HTTP goes through the platform's
// transfer (libcurl on the desktop, fetch in the browser).
//
//   auto loader = UrlLoader::Load("https://example.org/page.txt");
//   loader->OnComplete([](UrlLoader& l) { if (l.GetError().empty()) Use(l.GetText()); });
//   ... every frame: UrlLoader::PollAll();   (the engine does this in frame step 6)
//
// Addresses: http:// and https:// go through the platform's transfer; file:// reads the path from disk; jar:file
// (files inside a phone's application package) does not exist on the desktop and ends with an
// error text, as does any other scheme or an empty address. Every load ends: completed, failed
// (error text), timed out or over the size cap. The completion is always delivered by PollAll,
// never inside Load, and IsDone() turns true only at that moment, so a timed sequence waiting on
// IsDone() and a completion callback see the same state.
//
// A load in flight is kept alive by the loader registry until its completion has been delivered,
// so a caller may drop its pointer and rely on the callback alone. All use is on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Callback.h"

namespace engine {

struct UrlLoadOptions {
    // Whole transfer, connection included; 0 or less: no limit.
    float timeoutSeconds = 15.0f;
    // Largest body accepted (files too); 0: no limit.
    std::size_t maxBytes = 8u * 1024u * 1024u;
};

class UrlLoader : public std::enable_shared_from_this<UrlLoader> {
public:
    using CompleteCallback = Callback<UrlLoader&>;

    // Starts a load. Never fails to return a loader; a bad address gives one that ends with an
    // error text at the next PollAll.
    static std::shared_ptr<UrlLoader> Load(const std::string& url, UrlLoadOptions options = {});

    // Advances every transfer without blocking and delivers the completions that are ready, on the
    // calling thread. Safe to call from inside a completion callback.
    static void PollAll();
    // Loads started and not yet delivered (in flight or waiting for the next PollAll).
    static std::size_t PendingCount();
    // Cancels every pending load (engine shutdown, tests).
    static void CancelAll();
    // True when a caller may wait in place for an HTTP load, calling PollAll until it is done (the
    // desktop). In the browser a fetch ends only between frames: a wait in place would never see
    // it, so there the completion has to be awaited from the frame loop (OnComplete, IsDone).
    static bool CanWaitInPlace();

    ~UrlLoader();
    UrlLoader(const UrlLoader&) = delete;
    UrlLoader& operator=(const UrlLoader&) = delete;

    bool IsDone() const { return m_state == State::Done; }
    // Empty on success; otherwise what went wrong ("HTTP 404", a time-out, the size cap, ...).
    // Meaningful once IsDone().
    const std::string& GetError() const { return m_strError; }
    // The body as text (a leading UTF-8 byte-order mark removed). For an HTTP error status the
    // server's body is kept; for any other failure it is empty.
    std::string GetText() const;
    const std::vector<uint8_t>& GetBytes() const { return m_listBytes; }
    // HTTP status of the response; 0 for files and for loads that got no response.
    int GetStatusCode() const { return m_nStatusCode; }
    const std::string& GetUrl() const { return m_strUrl; }
    bool IsCancelled() const { return m_bCancelled; }

    // Called once, on the main thread, from PollAll; if the load is already done, at the next
    // PollAll. A callback whose owner object has been destroyed is skipped.
    void OnComplete(CompleteCallback callback);

    // Stops the load: it is done at once with the error text "Cancelled" and its callbacks are
    // dropped. Nothing happens when it is already done.
    void Cancel();

private:
    enum class State { Pending, Ready, Done };
    struct Transfer;
    friend struct UrlLoaderRegistry;

    UrlLoader(std::string url, UrlLoadOptions options);

    void StartHttp();
    void ReadFile(const std::string& path);
    void Fail(std::string error);
    // Takes the transfer's outcome once it has ended; false while it runs.
    bool FinishTransfer();
    void ReleaseTransfer();
    void Deliver();

    std::string m_strUrl;
    UrlLoadOptions m_options;
    State m_state = State::Pending;
    std::string m_strError;
    std::vector<uint8_t> m_listBytes;
    int m_nStatusCode = 0;
    bool m_bCancelled = false;
    bool m_bQueued = false;  // in the registry's delivery list
    std::vector<CompleteCallback> m_listCallbacks;
    std::unique_ptr<Transfer> m_transfer;  // the platform transfer while in flight
};

}  // namespace engine
