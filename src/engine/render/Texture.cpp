// Sections: [creation] [loading] [pixels] [GPU copy]
#include "engine/render/Texture.h"


#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/render/DrawList.h"
#include "engine/render/Png.h"
#include "engine/render/SdlImage.h"

namespace engine {

// The file's bytes behind a texture, and the decode of its pixels from them that may be running on
// a worker thread: `step` and the results are shared with it under `mutex`.
struct Texture::Source {
    // A source is QUEUED before the pool gets it. A worker moves it to RUNNING and then DONE, and
    // EnsurePixels puts it back to IDLE once it has taken the result or claimed the decode for
    // itself.
    enum class Step { IDLE, QUEUED, RUNNING, DONE };

    // The bytes, name, size and bPng are filled in before the source is shared and not changed
    // afterwards, which is why a worker reads them without holding the mutex.
    std::vector<uint8_t> bytes;
    std::string name;
    int width = 0;
    int height = 0;
    bool bPng = false;

    std::mutex mutex;
    std::condition_variable finished;
    Step step = Step::IDLE;
    std::vector<Color32> pixels;  // of a finished decode
    std::string error;            // why a finished decode failed
};

namespace {

// Textures that hold a GPU copy, so that a renderer about to go can take its copies back.
std::vector<Texture*>& GpuHolders() {
    // Allocated once and never freed, so a texture destroyed while statics are being torn down can
    // still take itself off the list.
    static std::vector<Texture*>* holders = new std::vector<Texture*>();
    return *holders;
}

void RemoveGpuHolder(Texture* texture) {
    auto& holders = GpuHolders();
    holders.erase(std::remove(holders.begin(), holders.end(), texture), holders.end());
}

// Matches the start-of-image marker FF D8 and the FF that opens the next marker. The size test
// comes first, so shorter input is simply not a JPEG.
bool IsJpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A JPEG cut short still decodes (the decoder pads the missing part with grey), so look for the
// end-of-image marker after the first scan. Segments before the scan are skipped by their length,
// so a thumbnail inside the metadata does not count.
bool JpegLooksComplete(std::span<const uint8_t> bytes) {
    // Starts behind the two-byte start-of-image marker; each round needs four bytes, two for a
    // marker and two for its length.
    std::size_t pos = 2;
    while (pos + 4 <= bytes.size()) {
        if (bytes[pos] != 0xFF) return false;
        uint8_t marker = bytes[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9) return false;  // end before any scan
        // The length is big-endian and counts its own two bytes but not the marker. With 00 10 at
        // position 2 it is 16, so the next marker is looked for at 2 + 2 + 16 = 20.
        std::size_t length = (static_cast<std::size_t>(bytes[pos + 2]) << 8) | bytes[pos + 3];
        // A length below 2 could not even cover its own field, so the segment chain is broken.
        if (length < 2) return false;
        if (marker == 0xDA) {  // start of scan: entropy data follows, 0xFF is byte-stuffed there
            // Skips the scan's header, then searches to the end of the data. Stuffing puts 00
            // after an FF in the entropy data, so FF D9 here is a real marker; further scans of a
            // progressive file are passed over the same way.
            for (std::size_t i = pos + 2 + length; i + 1 < bytes.size(); ++i) {
                if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return true;
            }
            return false;
        }
        pos += 2 + length;
    }
    return false;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const {
        if (surface) SDL_FreeSurface(surface);
    }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Copies a decoded surface into a new texture, turning the row order round. A palette or colour
// key counts as alpha, because either can make pixels transparent without the pixel format having
// an alpha channel.
std::shared_ptr<Texture> TextureFromSurface(SDL_Surface* source, const std::string& name) {
    bool bAlpha = SDL_ISPIXELFORMAT_ALPHA(source->format->format) || source->format->palette != nullptr ||
                  SDL_HasColorKey(source);
    // RGBA32 is R, G, B, A in byte order on every platform, the layout of Color32, so whole rows
    // can be copied below without touching single pixels.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        EngineLog::Error("Texture: cannot convert " + name + ": " + SDL_GetError());
        return nullptr;
    }
    // Create applies the size limits, so a picture that decodes but is too large ends here with
    // its log line already written.
    auto texture = Texture::Create(rgba->w, rgba->h, bAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24);
    if (!texture) return nullptr;
    if (SDL_LockSurface(rgba.get()) != 0) {
        EngineLog::Error("Texture: cannot read " + name + ": " + SDL_GetError());
        return nullptr;
    }
    std::span<Color32> pixels = texture->GetPixelData();
    const int w = rgba->w, h = rgba->h;
    const auto* base = static_cast<const uint8_t*>(rgba->pixels);
    // With h = 4, surface row 0 lands in texture row 3. The source advances by pitch, which may
    // include padding, while texture rows are packed at w pixels.
    for (int row = 0; row < h; ++row) {
        // Surface rows run from the top; texture rows from the bottom.
        std::memcpy(&pixels[static_cast<std::size_t>(h - 1 - row) * w],
                    base + static_cast<std::size_t>(row) * rgba->pitch, static_cast<std::size_t>(w) * 4);
    }
    SDL_UnlockSurface(rgba.get());
    // Keeps the rule that every pixel of an RGB24 texture has alpha 255, whatever the conversion
    // left there.
    if (!bAlpha) {
        for (Color32& p : pixels) p.a = 255;
    }
    texture->Apply();
    return texture;
}

// Decodes a PNG source's pixels; any thread, no log lines.
bool DecodePngSource(const std::vector<uint8_t>& bytes, int width, int height, std::vector<Color32>& pixels,
                     std::string& error) {
    // The buffer is sized before decoding because DecodePixels writes into it. The allocation
    // failure is caught here since an exception leaving a worker thread would end the process; the
    // reason goes back in `error` for the caller to log.
    try {
        pixels.assign(static_cast<std::size_t>(width) * height, Color32{});
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    if (Png::DecodePixels(bytes, pixels, error)) return true;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<Color32>().swap(pixels);
    return false;
}

#ifndef __EMSCRIPTEN__
// A few threads that decode queued sources, oldest first. A source whose texture is gone by then is
// skipped; one the main thread took over meanwhile (it needed the pixels first) too. The pool is
// never destroyed: its threads wait for work until the process ends.
class DecodePool {
public:
    static DecodePool& Get() {
        static DecodePool* pool = new DecodePool();
        return *pool;
    }

    // Expects the source to be marked QUEUED already. Only a weak reference is stored, so waiting
    // in the queue does not keep a dropped texture's bytes alive.
    void Queue(const std::shared_ptr<Texture::Source>& source) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(source);
        // A thread is started only when none is waiting and the limit is not reached, so the pool
        // grows on demand. The new thread blocks on m_mutex until this method returns, then finds
        // the queue filled without needing the wake-up.
        if (m_nIdle == 0 && m_nThreads < MaxThreads()) {
            ++m_nThreads;
            std::thread([this] { Run(); }).detach();
        }
        m_wake.notify_one();
    }

private:
    // One core stays for the main thread; a few threads are enough for a screen's pictures.
    static int MaxThreads() {
        // With 8 cores this gives 7, clamped to 3; with 2 it gives 1. A count of 0 means unknown
        // and is tested before subtracting, as 0 - 1 would wrap round in unsigned arithmetic.
        static const int s_nMax = [] {
            const unsigned cores = std::thread::hardware_concurrency();  // reads /sys on every call
            return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u));
        }();
        return s_nMax;
    }

    void Run() {
        for (;;) {
            std::shared_ptr<Texture::Source> source;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The idle count changes only under m_mutex, which the wait releases while
                // sleeping, so Queue sees this thread as available.
                ++m_nIdle;
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                --m_nIdle;
                // The strong reference taken here keeps the source alive through the decode even
                // if its texture goes meanwhile; it is null when the texture has already gone.
                source = m_queue.front().lock();
                m_queue.pop_front();
            }
            if (source) Decode(*source);
        }
    }

    // Claims the source under its mutex, decodes without it and publishes under it again. The long
    // middle part therefore never blocks a thread that only wants to look at the step.
    static void Decode(Texture::Source& source) {
        {
            std::lock_guard<std::mutex> lock(source.mutex);
            // EnsurePixels sets IDLE when it decodes by itself, so any step but QUEUED means there
            // is nothing left to do here.
            if (source.step != Texture::Source::Step::QUEUED) return;
            source.step = Texture::Source::Step::RUNNING;
        }
        // Results are built in locals and moved into the source only at the end, so it never shows
        // half-decoded pixels.
        std::vector<Color32> pixels;
        std::string error;
        DecodePngSource(source.bytes, source.width, source.height, pixels, error);
        std::lock_guard<std::mutex> lock(source.mutex);
        source.pixels = std::move(pixels);
        source.error = std::move(error);
        source.step = Texture::Source::Step::DONE;
        // Wakes an EnsurePixels call that found the decode RUNNING and is waiting for it.
        source.finished.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::weak_ptr<Texture::Source>> m_queue;
    int m_nThreads = 0;
    int m_nIdle = 0;
};
#endif

}  // namespace

// ---- [creation] ----------------------------------------------------------------------------------

Texture::Texture(int width, int height, TextureFormat format, bool bAllocate)
    : m_nWidth(width), m_nHeight(height), m_format(format) {
    // Without allocation the pixel list stays empty, which is how EnsurePixels recognises pixels
    // that still have to come from m_source.
    if (bAllocate)
        m_listPixels.assign(static_cast<std::size_t>(width) * height,
                            Color32{0, 0, 0, static_cast<uint8_t>(format == TextureFormat::RGB24 ? 255 : 0)});
}

// The smart pointer would free the SDL texture by itself, but the texture must also leave the
// GpuHolders list or a dangling pointer would stay there.
Texture::~Texture() { ReleaseGpuCopy(); }

// Both limits apply: 16384 x 4096 is exactly MAX_PIXELS and passes, 16384 x 4097 has allowed sides
// but too many pixels.
bool Texture::IsValidSize(int width, int height) {
    if (width < 1 || height < 1 || width > MAX_SIZE || height > MAX_SIZE ||
        static_cast<int64_t>(width) * height > MAX_PIXELS) {
        EngineLog::Error("Texture: invalid size " + std::to_string(width) + " x " + std::to_string(height));
        return false;
    }
    return true;
}

std::shared_ptr<Texture> Texture::Create(int width, int height, TextureFormat format) {
    if (!IsValidSize(width, height)) return nullptr;
    std::shared_ptr<Texture> texture;
    std::string error;
    // The constructor is private, so make_shared cannot be used; the guard turns a failed pixel
    // allocation into a null result.
    if (!Guard::Try([&] { texture = std::shared_ptr<Texture>(new Texture(width, height, format)); }, error)) {
        EngineLog::Error("Texture: out of memory for " + std::to_string(width) + " x " + std::to_string(height));
        return nullptr;
    }
    return texture;
}

void Texture::DestroyNow() {
    // Textures live only inside shared_ptr, so the last holder deletes; here memory goes back early.
    ReleaseGpuCopy();
    std::vector<Color32>().swap(m_listPixels);
    // Dropping the source also stops EnsurePixels from decoding again, and a decode still in the
    // queue finds its weak reference expired. The zero size below makes GetSdlTexture return null
    // from then on.
    m_source.reset();
    m_nWidth = m_nHeight = 0;
    Apply();
}

// ---- [loading] -----------------------------------------------------------------------------------

namespace {

// An empty file counts as read and leaves `bytes` empty; LoadFromBytes reports that case.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        EngineLog::Error("Texture: cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal here, so only bad(), a real read error, is treated as
    // failure.
    if (in.bad()) {
        EngineLog::Error("Texture: cannot read " + path);
        return false;
    }
    return true;
}

// Any picture SDL_image reads, decoded at once.
std::shared_ptr<Texture> DecodeWithSdlImage(std::span<const uint8_t> bytes, const std::string& name) {
    // Checked before SDL_image sees the data, because a truncated JPEG would come back as a
    // seemingly good picture.
    if (IsJpeg(bytes) && !JpegLooksComplete(bytes)) {
        EngineLog::Error("Texture: " + name + " is a truncated or damaged JPEG");
        return nullptr;
    }
    // SDL takes the size as an int, hence the limit. The stream reads straight from `bytes`
    // without copying, so they must outlive the decode.
    SDL_RWops* rw =
        bytes.size() <= INT32_MAX ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())) : nullptr;
    if (!rw) {
        EngineLog::Error("Texture: cannot read " + name + ": " + SDL_GetError());
        return nullptr;
    }
    std::string why;
    const SdlImageApi* image = SdlImage(why);
    if (!image) {
        // Load_RW has not been reached on this path, so the stream must be closed by hand.
        SDL_RWclose(rw);
        EngineLog::Error("Texture: cannot decode " + name + ": " + why);
        return nullptr;
    }
    // The 1 hands the stream to SDL_image, which closes it whether or not the decode succeeds.
    SurfacePtr surface(image->Load_RW(rw, 1));
    if (!surface) {
        EngineLog::Error("Texture: cannot decode " + name + ": " + IMG_GetError());
        return nullptr;
    }
    return TextureFromSurface(surface.get(), name);
}

}  // namespace

std::shared_ptr<Texture> Texture::LoadFromFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return nullptr;
    return LoadFromBytes(std::move(bytes), path, false);
}

namespace {

// Files read and queued for decoding ahead of their first load, by path.
struct PrefetchedFile {
    std::shared_ptr<Texture::Source> source;
    // Kept beside the source because Source has no field for it, and the texture's format must be
    // known before any pixels are decoded.
    bool bAlpha = false;
};

// Guards the map below, so files can be prefetched on one thread while another loads.
std::mutex s_prefetchMutex;
std::map<std::string, PrefetchedFile>& PrefetchedFiles() {
    static auto* files = new std::map<std::string, PrefetchedFile>();
    return *files;
}

// Moves the entry out and erases it, so one prefetch serves one load; a second load of the same
// path reads the file again.
bool TakePrefetched(const std::string& path, PrefetchedFile& taken) {
    std::lock_guard<std::mutex> lock(s_prefetchMutex);
    auto& files = PrefetchedFiles();
    auto it = files.find(path);
    if (it == files.end()) return false;
    taken = std::move(it->second);
    files.erase(it);
    return true;
}

}  // namespace

// Each failure returns false without a log line, since the later load of the same path reports the
// problem.
bool Texture::PrefetchFile(const std::string& path) {
#ifdef __EMSCRIPTEN__
    (void)path;
    return false;
#else
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // The file was opened at its end, so the position is its size; -1 from a failed query and 0
    // for an empty file are both rejected below.
    const std::streamoff size = in.tellg();
    auto source = std::make_shared<Source>();
    std::string error;
    Png::Header header;
    if (size <= 0 || !Guard::Try([&] { source->bytes.resize(static_cast<std::size_t>(size)); }, error)) return false;
    in.seekg(0);
    // The tests run in order, each relying on the one before: the header is read only from
    // complete PNG data, and its size is compared only once read. The limits are repeated here
    // because IsValidSize would log.
    if (!in.read(reinterpret_cast<char*>(source->bytes.data()), size) || !Png::IsPng(source->bytes) ||
        !Png::ReadHeader(source->bytes, header, error) || header.width > MAX_SIZE || header.height > MAX_SIZE ||
        static_cast<int64_t>(header.width) * header.height > MAX_PIXELS)
        return false;
    source->name = path;
    source->width = header.width;
    source->height = header.height;
    source->bPng = true;
    // No lock is needed yet, as no other thread knows this source until it enters the map and the
    // queue.
    source->step = Source::Step::QUEUED;
    {
        std::lock_guard<std::mutex> lock(s_prefetchMutex);
        // The map holds the lasting reference, the pool only a weak one. Prefetching the same path
        // again replaces the entry, and the older source is skipped if it was still waiting.
        PrefetchedFiles()[path] = {source, header.bAlpha};
    }
    DecodePool::Get().Queue(source);
    return true;
#endif
}

// Sources still queued expire with their entries; one being decoded right now is kept by its
// worker until it finishes.
void Texture::ForgetPrefetched() {
    std::lock_guard<std::mutex> lock(s_prefetchMutex);
    PrefetchedFiles().clear();
}

std::shared_ptr<Texture> Texture::LoadFromFileLater(const std::string& path) {
    if (PrefetchedFile prefetched; TakePrefetched(path, prefetched)) {
        Source& source = *prefetched.source;
        // Built without pixels and without waiting for the worker; the first reader meets the
        // decode in EnsurePixels. The size is read through `source` before the pointer to it is
        // moved into the texture.
        auto texture = std::shared_ptr<Texture>(new Texture(
            source.width, source.height, prefetched.bAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24, false));
        texture->m_source = std::move(prefetched.source);
        return texture;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return nullptr;
    return LoadFromBytes(std::move(bytes), path, true);
}

// The bytes are copied because the texture keeps them for later decoding, beyond the life of the
// caller's span.
std::shared_ptr<Texture> Texture::LoadFromMemory(std::span<const uint8_t> bytes, const std::string& name) {
    return LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), name, false);
}

// A PNG is either decoded now or, with bLater, given only its size and format; other formats are
// decoded now in both cases. The bytes then become the texture's source, so its pixels can be
// dropped and made again.
std::shared_ptr<Texture> Texture::LoadFromBytes(std::vector<uint8_t> bytes, const std::string& name, bool bLater) {
    if (bytes.empty()) {
        EngineLog::Error("Texture: " + name + " is empty");
        return nullptr;
    }
    auto source = std::make_shared<Source>();
    std::shared_ptr<Texture> texture;
    if (Png::IsPng(bytes)) {
        Png::Header header;
        std::string error;
        if (!Png::ReadHeader(bytes, header, error)) {
            EngineLog::Error("Png: cannot decode " + name + ": " + error);
            return nullptr;
        }
        if (!bLater) {
            texture = Png::Decode(bytes, name);
        } else if (IsValidSize(header.width, header.height)) {
            // This constructor call bypasses Create, so the size from the header has to be checked
            // beforehand.
            texture = std::shared_ptr<Texture>(new Texture(
                header.width, header.height, header.bAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24, false));
        }
        source->bPng = true;
    } else {
        texture = DecodeWithSdlImage(bytes, name);
    }
    if (!texture) return nullptr;
    // Attached only after decoding: the decoders read `bytes` until here, and TextureFromSurface
    // fills its texture through GetPixelData, which drops any source.
    source->bytes = std::move(bytes);
    source->name = name;
    source->width = texture->m_nWidth;
    source->height = texture->m_nHeight;
    texture->m_source = source;
#ifndef __EMSCRIPTEN__
    // Only a PNG loaded for later has no pixels at this point. Without threads the step stays
    // IDLE, and EnsurePixels decodes on the calling thread at first use.
    if (texture->m_listPixels.empty()) {
        source->step = Source::Step::QUEUED;
        DecodePool::Get().Queue(source);
    }
#endif
    return texture;
}

// Takes a worker's finished result, waits for a running one, or decodes here. After a failed
// decode this call returns false, but later ones find the transparent pixels and return true, so
// HasPixels also looks at m_bDamaged.
bool Texture::EnsurePixels() const {
    if (!m_listPixels.empty()) return true;
    if (!m_source || m_nWidth == 0) return false;
    Source& source = *m_source;
    std::vector<Color32> pixels;
    std::string error;
    bool bDone = false;
    {
        std::unique_lock<std::mutex> lock(source.mutex);
        // Waits only for a decode in progress. A source still QUEUED passes straight through and
        // is taken over, which avoids waiting behind other pictures in the queue.
        source.finished.wait(lock, [&source] { return source.step != Source::Step::RUNNING; });
        if (source.step == Source::Step::DONE) {
            // Swapping leaves the source without pixels, so there is no second copy; if they are
            // let go later, they are decoded from the bytes again.
            pixels.swap(source.pixels);
            error.swap(source.error);
            bDone = true;
        }
        // Taken over (or never queued): this thread decodes, a worker that comes to it skips it.
        source.step = Source::Step::IDLE;
    }
    // The worker stores no success flag, so an empty error text stands for success.
    bool bOk = bDone ? error.empty() : false;
    if (!bDone) {
        if (source.bPng) {
            // The bytes already decoded once at load time, so the size should match; it is
            // compared because every index into the pixels relies on m_nWidth and m_nHeight.
            bOk = DecodePngSource(source.bytes, source.width, source.height, pixels, error);
        } else if (auto decoded = DecodeWithSdlImage(source.bytes, source.name);
                   decoded && decoded->m_nWidth == m_nWidth && decoded->m_nHeight == m_nHeight) {
            pixels.swap(decoded->m_listPixels);
            bOk = true;
        } else {
            error = "it no longer decodes to the same picture";
        }
    }
    if (!bOk) {
        // Logged before m_source is reset, because `source` refers to the object that pointer may
        // be the last to hold.
        EngineLog::Error("Texture: cannot decode " + source.name + ": " + error);
        m_source.reset();  // the pixels now stay transparent: a texture of its own
        m_bDamaged = true;
        std::string ignored;
        // Substitute pixels of the right size keep readers and uploads working. If even these
        // cannot be allocated, the list stays empty, which is why callers test for emptiness as
        // well as the return value.
        if (!Guard::Try([&] { pixels.assign(static_cast<std::size_t>(m_nWidth) * m_nHeight, Color32{}); }, ignored))
            return false;
    }
    m_listPixels = std::move(pixels);
    return bOk;
}

// ---- [pixels] ------------------------------------------------------------------------------------

Color32 Texture::GetPixel(int x, int y) const {
    if (!EnsurePixels() && m_listPixels.empty()) return {};
    // In a 4-pixel-wide texture x = -3 reads column 0 and x = 9 reads column 3. The list is not
    // empty here, so the upper bound is at least 0.
    x = std::clamp(x, 0, m_nWidth - 1);
    y = std::clamp(y, 0, m_nHeight - 1);
    return m_listPixels[static_cast<std::size_t>(y) * m_nWidth + x];
}

// The pixels must be fetched before the source is dropped, or they could not be decoded any more.
// Without a source, GetSdlTexture keeps the CPU pixels after an upload, so the writes are not
// lost.
std::span<Color32> Texture::GetPixelData() {
    EnsurePixels();
    m_source.reset();  // written from now on: the pixels are the texture's own
    return m_listPixels;
}

void Texture::SetPixel(int x, int y, Color32 color) {
    // The bounds are tested before GetPixelData, so a write outside the texture neither decodes
    // anything nor drops the source.
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || GetPixelData().empty()) return;
    if (m_format == TextureFormat::RGB24) color.a = 255;
    m_listPixels[static_cast<std::size_t>(y) * m_nWidth + x] = color;
    Apply();
}

bool Texture::SetPixels(std::span<const Color32> pixels) {
    if (pixels.size() != static_cast<std::size_t>(m_nWidth) * m_nHeight) {
        EngineLog::Error("Texture: SetPixels got " + std::to_string(pixels.size()) + " pixels for " +
                         std::to_string(m_nWidth) + " x " + std::to_string(m_nHeight));
        return false;
    }
    // Called for its effects: it makes sure the buffer exists and detaches the texture from its
    // file, so the new pixels cannot be replaced by a later decode.
    GetPixelData();
    if (m_listPixels.size() != pixels.size()) return false;  // out of memory, logged
    std::copy(pixels.begin(), pixels.end(), m_listPixels.begin());
    if (m_format == TextureFormat::RGB24) {
        for (Color32& p : m_listPixels) p.a = 255;
    }
    Apply();
    return true;
}

Color Texture::GetPixelBilinear(float u, float v) const {
    if (!EnsurePixels() && m_listPixels.empty()) return Color::Clear();
    if (!std::isfinite(u)) u = 0;
    if (!std::isfinite(v)) v = 0;
    // Position in texel units with texel centres on whole numbers, clamped to the edge texels.
    float fx = std::clamp(u * m_nWidth - 0.5f, 0.0f, static_cast<float>(m_nWidth - 1));
    // With a height of 4, v = 0.5 gives 1.5, halfway between rows 1 and 2, while v = 0 gives -0.5
    // and is clamped to row 0.
    float fy = std::clamp(v * m_nHeight - 0.5f, 0.0f, static_cast<float>(m_nHeight - 1));
    // The clamped values are never negative, so the cast rounds down to the lower-left texel of
    // the four.
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    // On the last column or row the neighbour is the texel itself, which keeps the index inside
    // the list; the fraction there is 0 anyway.
    int x1 = std::min(x0 + 1, m_nWidth - 1), y1 = std::min(y0 + 1, m_nHeight - 1);
    float tx = fx - x0, ty = fy - y0;
    auto at = [this](int x, int y) { return m_listPixels[static_cast<std::size_t>(y) * m_nWidth + x]; };
    Color32 c00 = at(x0, y0), c10 = at(x1, y0), c01 = at(x0, y1), c11 = at(x1, y1);
    // Blends along x in both rows, then between the rows along y, and scales to 0..1. With a = c =
    // 0, b = d = 255 and tx = 0.5, both rows give 127.5 and the result is 0.5.
    auto mix = [tx, ty](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        float bottom = a + (b - a) * tx;
        float top = c + (d - c) * tx;
        return (bottom + (top - bottom) * ty) / 255.0f;
    };
    return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
            mix(c00.a, c10.a, c01.a, c11.a)};
}

// ---- [GPU copy] ----------------------------------------------------------------------------------

void Texture::SetFilterMode(FilterMode mode) {
    // Filtering is a setting of the SDL texture, so an existing copy is adjusted in place and no
    // upload is triggered.
    if (mode == m_filter) return;
    m_filter = mode;
    if (m_gpuTexture) {
        SDL_SetTextureScaleMode(m_gpuTexture.get(),
                                mode == FilterMode::LINEAR ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
}

// Compares the version of the last upload attempt with that of the pixels, and uploads only when
// they differ. An upload may have to decode the pixels first, and lets them go afterwards if a
// source can restore them.
SDL_Texture* Texture::GetSdlTexture(SDL_Renderer* renderer) {
    if (!renderer || m_nWidth == 0) return nullptr;
    // An SDL texture works only with the renderer that made it, so a change of renderer starts
    // afresh, with any remembered failure forgotten.
    if (m_gpuRenderer != renderer) ReleaseGpuCopy();
    // Up to date, or failed for these very pixels (retried once they change).
    if (m_nGpuVersion == m_nPixelVersion) return m_bGpuFailed ? nullptr : m_gpuTexture.get();
    if (!m_gpuTexture) {
        // Set before the creation is tried, so that a failure is remembered for this renderer;
        // otherwise the next call would see a different renderer, clear the failure and try and
        // log again.
        m_gpuRenderer = renderer;
        SDL_Texture* made =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, m_nWidth, m_nHeight);
        if (!made) {
            EngineLog::Error("Texture: cannot create a " + std::to_string(m_nWidth) + " x " +
                             std::to_string(m_nHeight) + " GPU texture: " + SDL_GetError());
            m_bGpuFailed = true;
            m_nGpuVersion = m_nPixelVersion;
            return nullptr;
        }
        m_gpuTexture.reset(made);
        // Registered once per copy, here where it is made; ReleaseGpuCopy takes the entry out
        // again.
        GpuHolders().push_back(this);
        // Lets GetContentStamp and IsOpaque find the owning texture from the bare SDL texture.
        SDL_SetTextureUserData(made, this);
        SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(made, m_filter == FilterMode::LINEAR ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    // Recorded before the upload is attempted, so a failing one is not repeated at each draw but
    // only after Apply raises the pixel version.
    m_nGpuVersion = m_nPixelVersion;
    m_bGpuFailed = !EnsurePixels() && m_listPixels.empty();
    if (!m_bGpuFailed) m_bGpuFailed = !UploadGpuCopy();
    // Pixels that can be decoded again from the file stay only in the GPU copy.
    if (!m_bGpuFailed && m_source) std::vector<Color32>().swap(m_listPixels);
    return m_bGpuFailed ? nullptr : m_gpuTexture.get();
}

bool Texture::UploadGpuCopy() {
    void* target = nullptr;
    int pitch = 0;
    // Locking gives write-only memory whose old content is not to be relied on, so the whole
    // texture is locked and every row written.
    if (SDL_LockTexture(m_gpuTexture.get(), nullptr, &target, &pitch) != 0) {
        EngineLog::Error(std::string("Texture: cannot upload pixels: ") + SDL_GetError());
        return false;
    }
    auto* out = static_cast<uint8_t*>(target);
    // Only the pixels of a row are copied; the target's pitch may be larger and is used just to
    // find the start of each row.
    const std::size_t rowBytes = static_cast<std::size_t>(m_nWidth) * 4;
    for (int row = 0; row < m_nHeight; ++row) {
        // GPU rows run from the top.
        std::memcpy(out + static_cast<std::size_t>(row) * pitch,
                    &m_listPixels[static_cast<std::size_t>(m_nHeight - 1 - row) * m_nWidth], rowBytes);
    }
    SDL_UnlockTexture(m_gpuTexture.get());
    // One counter serves all textures, so two uploads never share a stamp, even when a new texture
    // reuses an old one's address. It starts at 1 because 0 means no upload.
    static uint64_t s_nNextStamp = 1;
    m_nGpuStamp = s_nNextStamp++;
    // Worked out now because GetSdlTexture may free the CPU pixels right after the upload. RGB24
    // pixels are opaque by rule, so they need no scan.
    m_bGpuOpaque = m_format == TextureFormat::RGB24 ||
                   std::all_of(m_listPixels.begin(), m_listPixels.end(), [](const Color32& c) { return c.a == 255; });
    return true;
}

uint64_t Texture::GetContentStamp(SDL_Texture* texture) {
    const auto* owner = texture ? static_cast<const Texture*>(SDL_GetTextureUserData(texture)) : nullptr;
    return owner ? owner->m_nGpuStamp : 0;
}

// Unknown textures count as not opaque, so they are drawn with blending.
bool Texture::IsOpaque(SDL_Texture* texture) {
    const auto* owner = texture ? static_cast<const Texture*>(SDL_GetTextureUserData(texture)) : nullptr;
    return owner && owner->m_bGpuOpaque;
}

void Texture::ReleaseGpuCopy() {
    // Must come before the reset, since the held pointer is what tells whether this texture is on
    // the list.
    if (m_gpuTexture) RemoveGpuHolder(this);
    m_gpuTexture.reset();
    m_gpuRenderer = nullptr;
    m_bGpuFailed = false;
    // The pixel version starts at 1 and only grows, so 0 never matches it and the next
    // GetSdlTexture makes and fills a new copy.
    m_nGpuVersion = 0;
}

void Texture::ReleaseGpuCopies(SDL_Renderer* renderer) {
    DrawList::ReleaseRenderer(renderer);  // the copies prepared from these textures
    // Works on a copy of the list, because each ReleaseGpuCopy erases from the original and would
    // invalidate the loop's iterators.
    std::vector<Texture*> holders = GpuHolders();
    for (Texture* texture : holders) {
        if (texture->m_gpuRenderer == renderer) texture->ReleaseGpuCopy();
    }
}

}  // namespace engine
