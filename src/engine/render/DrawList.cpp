// Index
//   commands        what a draw call records, its screen bounds, equality
//   prepared copies scaled or tinted copies served from textures made at the size and tint drawn
//   immediate       the SDL calls
//   recording       the entry points
//   frame           drawing a list (covered parts left out, batches), damage between two lists,
//                   the partial redraw
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/LogOnce.h"
#include "engine/render/Texture.h"

namespace engine {

// ---- [commands] -----------------------------------------------------------------------------------

namespace {

enum class CommandKind : uint8_t { COPY, FILL, GEOMETRY };

struct Prepared;

struct Command {
    CommandKind kind = CommandKind::FILL;
    SDL_Texture* texture = nullptr;
    uint64_t textureStamp = 0;
    SDL_ScaleMode scaleMode = SDL_ScaleModeNearest;
    SDL_Rect src{};
    SDL_FRect dst{};
    bool bWholeTarget = false;  // a fill without a rectangle
    double angle = 0;
    SDL_FPoint center{};
    bool bCenter = false;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color color{};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    bool bClip = false;
    SDL_Rect clip{};
    // Geometry: ranges of the list's vertex and index pools.
    uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    SDL_Rect bounds{};  // screen pixels the command may touch (after its clip)
    // The prepared copy this command was drawn from, while the cache has dropped nothing since
    // (`preparedEpoch`): the same command in the next frame takes it over instead of looking it up.
    mutable Prepared* prepared = nullptr;
    mutable uint64_t preparedEpoch = 0;
};

struct List {
    std::vector<Command> commands;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    void Clear() {
        commands.clear();
        vertices.clear();
        indices.clear();
    }
};

struct State {
    List lists[2];
    int current = 0;  // the list being recorded; the other is the last frame's
    bool bRecording = false;
    bool bHavePrevious = false;
    bool bInvalid = true;
    SDL_Renderer* renderer = nullptr;
    SDL_Renderer* previousRenderer = nullptr;
    Vec2 screenSize;
    Vec2 previousScreenSize;
    bool bClip = false;
    SDL_Rect clip{};
    uint64_t nUnknownStamp = 0;
    // Last frame's outcome.
    SDL_Rect lastDamage{};
    bool bLastFull = false;
    int nLastCommands = 0;
    int nLastDrawn = 0;
    LogOnce geometryFailure;
    int nSubmits = 0;
    int nLastSubmits = 0;
    bool bKeepsFrame = true;
    // Whether the renderer being drawn batches (see [batches]), known per renderer.
    SDL_Renderer* batchRenderer = nullptr;
    bool bBatches = false;
    bool bForceBatches = false;
    // A partial redraw's commands left out as overwritten, and the covers that found them.
    std::vector<uint8_t> listHidden;
    std::vector<SDL_Rect> listCovers;
};

// One per engine (EngineState): a new engine's renderer may sit where the last one's was.
State& S() { return EngineState::Current().Get<State>(); }

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool IsEmpty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{};
    if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
    return out;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    SDL_Rect out{};
    SDL_UnionRect(&a, &b, &out);
    return out;
}

// Whole pixels covering [x0, x1) x [y0, y1), one pixel wider on every side for SDL's rounding.
SDL_Rect Cover(float x0, float y0, float x1, float y1) {
    const int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
    const int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
    return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
}

SDL_Rect ScreenRect() {
    const State& s = S();
    return {0, 0, static_cast<int>(std::lround(s.screenSize.x)), static_cast<int>(std::lround(s.screenSize.y))};
}

SDL_Rect BoundsOf(const Command& c, const List& list) {
    SDL_Rect raw{};
    switch (c.kind) {
        case CommandKind::FILL:
            raw = c.bWholeTarget ? ScreenRect() : Cover(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h);
            break;
        case CommandKind::COPY:
            if (c.angle == 0) {
                raw = Cover(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h);
            } else {
                // The rotated rectangle's corners about the centre of rotation.
                const float cx = c.dst.x + (c.bCenter ? c.center.x : c.dst.w / 2);
                const float cy = c.dst.y + (c.bCenter ? c.center.y : c.dst.h / 2);
                const double rad = c.angle * M_PI / 180.0;
                const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
                float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                const float xs[2] = {c.dst.x, c.dst.x + c.dst.w}, ys[2] = {c.dst.y, c.dst.y + c.dst.h};
                for (float x : xs)
                    for (float y : ys) {
                        const float rx = cx + (x - cx) * cs - (y - cy) * sn, ry = cy + (x - cx) * sn + (y - cy) * cs;
                        x0 = std::min(x0, rx), y0 = std::min(y0, ry), x1 = std::max(x1, rx), y1 = std::max(y1, ry);
                    }
                raw = Cover(x0, y0, x1, y1);
            }
            break;
        case CommandKind::GEOMETRY: {
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (uint32_t i = 0; i < c.vertexCount; ++i) {
                const SDL_FPoint& p = list.vertices[c.firstVertex + i].position;
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
            raw = c.vertexCount ? Cover(x0, y0, x1, y1) : SDL_Rect{0, 0, 0, 0};
            break;
        }
    }
    raw = Intersect(raw, ScreenRect());
    return c.bClip ? Intersect(raw, c.clip) : raw;
}

bool SameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && SameColor(a.color, b.color) &&
           a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}

// The same command draws the same pixels.
bool SameCommand(const Command& a, const List& la, const Command& b, const List& lb) {
    if (a.kind != b.kind || a.texture != b.texture || a.textureStamp != b.textureStamp || a.scaleMode != b.scaleMode ||
        !SameColor(a.color, b.color) || a.blend != b.blend || a.bClip != b.bClip ||
        (a.bClip && !SameRect(a.clip, b.clip)))
        return false;
    switch (a.kind) {
        case CommandKind::FILL:
            return a.bWholeTarget == b.bWholeTarget && (a.bWholeTarget || SameFRect(a.dst, b.dst));
        case CommandKind::COPY:
            return SameRect(a.src, b.src) && SameFRect(a.dst, b.dst) && a.angle == b.angle && a.flip == b.flip &&
                   a.bCenter == b.bCenter && (!a.bCenter || (a.center.x == b.center.x && a.center.y == b.center.y));
        case CommandKind::GEOMETRY:
            if (a.vertexCount != b.vertexCount || a.indexCount != b.indexCount) return false;
            for (uint32_t i = 0; i < a.vertexCount; ++i)
                if (!SameVertex(la.vertices[a.firstVertex + i], lb.vertices[b.firstVertex + i])) return false;
            return std::memcmp(&la.indices[a.firstIndex], &lb.indices[b.firstIndex], a.indexCount * sizeof(int)) == 0;
    }
    return false;
}

// ---- [prepared copies] ----------------------------------------------------------------------------

// SDL's software renderer scales or tints a copy pixel by pixel through its slowest blitters (about
// 15 to 20 ns a pixel against 0.3 to 1.2 for a plain copy). On the engine's own software renderer a
// copy that is scaled or tinted, and not rotated or flipped, is drawn instead from a texture
// made once at that size with the tint in its pixels; it is dropped when unused for a while or when
// its source changes. Every such copy goes through the cache, so that a copy looks the same in every
// frame (SDL's own scaling samples a little differently); one used in a single frame only (a dialog
// zooming in changes size every frame) is dropped within a few frames, and when the cache is full
// the entries used longest ago make room.
struct PreparedKey {
    SDL_Texture* texture;
    uint64_t stamp;
    int sx, sy, sw, sh, dw, dh;
    uint32_t color;
    int scaleMode;
    bool operator==(const PreparedKey&) const = default;
};

struct PreparedKeyHash {
    std::size_t operator()(const PreparedKey& k) const {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        mix(reinterpret_cast<uintptr_t>(k.texture));
        mix(k.stamp);
        mix((static_cast<uint64_t>(static_cast<uint32_t>(k.sx)) << 32) | static_cast<uint32_t>(k.sy));
        mix((static_cast<uint64_t>(static_cast<uint32_t>(k.sw)) << 32) | static_cast<uint32_t>(k.sh));
        mix((static_cast<uint64_t>(static_cast<uint32_t>(k.dw)) << 32) | static_cast<uint32_t>(k.dh));
        mix((static_cast<uint64_t>(k.color) << 8) | static_cast<uint64_t>(k.scaleMode));
        return static_cast<std::size_t>(h);
    }
};

// Changes whenever a cache drops an entry: remembered entries of commands are then looked up again.
uint64_t NextPreparedEpoch() {
    static uint64_t s_epoch = 0;
    return ++s_epoch;
}

struct Prepared {
    SDL_Texture* texture = nullptr;
    bool bOpaque = false;
    uint64_t nFirstUse = 0;
    uint64_t nLastUse = 0;
    std::size_t bytes = 0;
};

constexpr int MAX_PREPARED_PIXELS = 1024 * 1024;       // one entry at most this big
constexpr std::size_t MAX_PREPARED_BYTES = 16u << 20;  // all entries together
constexpr uint64_t PREPARED_IDLE_FRAMES = 120;         // unused this long: dropped

struct PreparedCache {
    SDL_Renderer* renderer = nullptr;  // the engine's software renderer the entries belong to
    bool bSoftware = false;
    std::unordered_map<PreparedKey, Prepared, PreparedKeyHash> entries;
    std::size_t bytes = 0;
    uint64_t nFrame = 0;
    uint64_t epoch = NextPreparedEpoch();
    LogOnce failure;
    // Only an engine's state holds entries, and it goes while that engine's renderer is there.
    ~PreparedCache();
};

void DropPrepared(PreparedCache& cache) {
    for (auto& [key, entry] : cache.entries)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    cache.entries.clear();
    cache.bytes = 0;
    cache.epoch = NextPreparedEpoch();
}

PreparedCache::~PreparedCache() { DropPrepared(*this); }

PreparedCache& Cache() { return EngineState::Current().Get<PreparedCache>(); }

// True when the copy is drawn through the cache on this renderer.
bool UsesPrepared(SDL_Renderer* renderer) {
    PreparedCache& cache = Cache();
    Engine* engine = Engine::Get();
    if (!engine || renderer != engine->GetRenderer()) return false;
    if (cache.renderer != renderer) {
        DropPrepared(cache);
        cache.renderer = renderer;
        SDL_RendererInfo info{};
        cache.bSoftware = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return cache.bSoftware;
}

// The source rectangle of an engine texture, scaled to dw x dh as SDL scales it, with the
// tint multiplied in (as SDL's colour and alpha modulation do); none when it cannot be made.
// The pixels are read from the GPU copy, rows from the top like the source rectangle: a texture
// may have let its own go. On SDL's software renderer, the only one drawing through this cache, a
// streaming texture's lock gives the texture's very pixels: the source rectangle is read where it
// is (copied only when it reaches past the texture's edge), and the scaled pixels are written
// straight into the new texture.
SDL_Texture* MakePrepared(SDL_Renderer* renderer, const Texture& owner, const PreparedKey& k, bool& bOpaque) {
    SDL_Texture* made = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, k.dw, k.dh);
    if (!made) return nullptr;
    void* locked = nullptr;
    void* target = nullptr;
    int pitch = 0, targetPitch = 0;
    if (SDL_LockTexture(k.texture, nullptr, &locked, &pitch) != 0) {
        SDL_DestroyTexture(made);
        return nullptr;
    }
    const int w = owner.GetWidth(), h = owner.GetHeight();
    const bool bInside = k.sx >= 0 && k.sy >= 0 && k.sx + k.sw <= w && k.sy + k.sh <= h;
    SDL_Surface* part = nullptr;
    if (bInside) {
        part = SDL_CreateRGBSurfaceWithFormatFrom(
            static_cast<uint8_t*>(locked) + static_cast<std::size_t>(k.sy) * pitch + static_cast<std::size_t>(k.sx) * 4,
            k.sw, k.sh, 32, pitch, SDL_PIXELFORMAT_RGBA32);
    } else if ((part = SDL_CreateRGBSurfaceWithFormat(0, k.sw, k.sh, 32, SDL_PIXELFORMAT_RGBA32))) {
        for (int row = 0; row < k.sh; ++row) {
            const int y = std::clamp(k.sy + row, 0, h - 1);
            auto* out = reinterpret_cast<Color32*>(static_cast<uint8_t*>(part->pixels) +
                                                   static_cast<std::size_t>(row) * part->pitch);
            const auto* in =
                reinterpret_cast<const Color32*>(static_cast<const uint8_t*>(locked) + static_cast<std::size_t>(y) * pitch);
            for (int col = 0; col < k.sw; ++col) out[col] = in[std::clamp(k.sx + col, 0, w - 1)];
        }
    }
    SDL_Surface* sized = nullptr;
    if (part && SDL_LockTexture(made, nullptr, &target, &targetPitch) == 0)
        sized = SDL_CreateRGBSurfaceWithFormatFrom(target, k.dw, k.dh, 32, targetPitch, SDL_PIXELFORMAT_RGBA32);
    bool bDone = false;
    if (sized) {
        SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
        const int stretched = k.scaleMode == SDL_ScaleModeNearest
                                  ? SDL_SoftStretch(part, nullptr, sized, nullptr)
                                  : SDL_SoftStretchLinear(part, nullptr, sized, nullptr);
        if (stretched == 0) {
            const uint8_t mr = static_cast<uint8_t>(k.color >> 24), mg = static_cast<uint8_t>(k.color >> 16);
            const uint8_t mb = static_cast<uint8_t>(k.color >> 8), ma = static_cast<uint8_t>(k.color);
            const bool bWhite = k.color == 0xFFFFFFFFu;  // the tint changes nothing
            bOpaque = true;
            for (int row = 0; row < k.dh; ++row) {
                auto* line = reinterpret_cast<Color32*>(static_cast<uint8_t*>(sized->pixels) +
                                                        static_cast<std::size_t>(row) * sized->pitch);
                for (int col = 0; col < k.dw; ++col) {
                    Color32& c = line[col];
                    if (!bWhite) {
                        c.r = static_cast<uint8_t>(c.r * mr / 255);
                        c.g = static_cast<uint8_t>(c.g * mg / 255);
                        c.b = static_cast<uint8_t>(c.b * mb / 255);
                        c.a = static_cast<uint8_t>(c.a * ma / 255);
                    }
                    bOpaque = bOpaque && c.a == 255;
                }
            }
            bDone = true;
        }
        SDL_FreeSurface(sized);
    }
    if (target) SDL_UnlockTexture(made);
    if (part) SDL_FreeSurface(part);
    SDL_UnlockTexture(k.texture);
    if (!bDone) {
        SDL_DestroyTexture(made);
        return nullptr;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    return made;
}

void DoCopyDirect(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                  SDL_Color color, SDL_BlendMode blend, double angle, const SDL_FPoint* center, SDL_RendererFlip flip);

// Drops the entries used longest ago (not in this frame) until `bytes` more fit.
void MakeRoom(PreparedCache& cache, std::size_t bytes) {
    while (cache.bytes + bytes > MAX_PREPARED_BYTES) {
        auto oldest = cache.entries.end();
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
            if (it->second.nLastUse != cache.nFrame &&
                (oldest == cache.entries.end() || it->second.nLastUse < oldest->second.nLastUse))
                oldest = it;
        if (oldest == cache.entries.end()) return;  // all in use this frame: the cache grows for now
        SDL_DestroyTexture(oldest->second.texture);
        cache.bytes -= oldest->second.bytes;
        cache.entries.erase(oldest);
        cache.epoch = NextPreparedEpoch();
    }
}

// The cache key of a copy drawn through the cache, and the texture it is made from; false when the
// copy does not qualify (then it is drawn directly).
bool PreparedKeyOf(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                   SDL_Color color, double angle, PreparedKey& key, const Texture*& owner) {
    if (angle != 0 || src.w <= 0 || src.h <= 0) return false;
    const bool tinted = color.r != 255 || color.g != 255 || color.b != 255 || color.a != 255;
    // SDL's software renderer covers whole pixels from (int) x to (int) x + (int) w (and so in y):
    // the prepared texture has that size and is drawn over the same pixels.
    const int dw = static_cast<int>(dst.w), dh = static_cast<int>(dst.h);
    if (dw <= 0 || dh <= 0) return false;
    const bool scaled = dw != src.w || dh != src.h;
    if ((!scaled && !tinted) || dw * dh > MAX_PREPARED_PIXELS || !UsesPrepared(renderer)) return false;
    owner = static_cast<const Texture*>(SDL_GetTextureUserData(texture));
    const uint64_t stamp = Texture::GetContentStamp(texture);
    if (!owner || stamp == 0) return false;
    SDL_ScaleMode scaleMode = SDL_ScaleModeNearest;
    SDL_GetTextureScaleMode(texture, &scaleMode);
    key = {texture,
           stamp,
           src.x,
           src.y,
           src.w,
           src.h,
           dw,
           dh,
           (static_cast<uint32_t>(color.r) << 24) | (static_cast<uint32_t>(color.g) << 16) |
               (static_cast<uint32_t>(color.b) << 8) | color.a,
           static_cast<int>(scaleMode)};
    return true;
}

// A copy kept in the list but outside this frame's redrawn area still counts as used: its prepared
// texture stays for the frame that draws it again.
// The entry a command remembers, while still valid.
Prepared* Remembered(const Command* command, const PreparedCache& cache) {
    return command && command->prepared && command->preparedEpoch == cache.epoch ? command->prepared : nullptr;
}

void Remember(const Command* command, const PreparedCache& cache, Prepared& entry) {
    if (!command) return;
    command->prepared = &entry;  // map nodes stay where they are until erased
    command->preparedEpoch = cache.epoch;
}

void KeepPrepared(SDL_Renderer* renderer, const Command& c) {
    PreparedCache& cache = Cache();
    if (Prepared* entry = Remembered(&c, cache)) {
        entry->nLastUse = cache.nFrame;
        return;
    }
    PreparedKey key{};
    const Texture* owner = nullptr;
    if (!PreparedKeyOf(renderer, c.texture, c.src, c.dst, c.color, c.angle, key, owner)) return;
    if (auto it = cache.entries.find(key); it != cache.entries.end()) {
        it->second.nLastUse = cache.nFrame;
        Remember(&c, cache, it->second);
    }
}

// Draws the copy from the cache; false when it does not qualify (then it is drawn directly).
bool CopyPrepared(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                  SDL_Color color, SDL_BlendMode blend, double angle, const Command* command) {
    PreparedCache& cache = Cache();
    Prepared* remembered = Remembered(command, cache);
    int dw = static_cast<int>(dst.w), dh = static_cast<int>(dst.h);
    if (!remembered) {
        PreparedKey key{};
        const Texture* owner = nullptr;
        if (!PreparedKeyOf(renderer, texture, src, dst, color, angle, key, owner)) return false;
        dw = key.dw, dh = key.dh;
        auto it = cache.entries.find(key);
        if (it == cache.entries.end()) {
            const std::size_t bytes = static_cast<std::size_t>(dw) * dh * 4;
            MakeRoom(cache, bytes);
            Prepared entry;
            entry.texture = MakePrepared(renderer, *owner, key, entry.bOpaque);
            if (!entry.texture) {
                cache.failure.Warning(
                    [] { return std::string("DrawList: a scaled copy is drawn directly: ") + SDL_GetError(); });
                return false;
            }
            entry.bytes = bytes;
            entry.nFirstUse = cache.nFrame;
            cache.bytes += bytes;
            it = cache.entries.emplace(key, entry).first;
        }
        remembered = &it->second;
        Remember(command, cache, *remembered);
    }
    Prepared& entry = *remembered;
    entry.nLastUse = cache.nFrame;
    // The tint is in the pixels; an opaque result overwrites, as the blended copy of it would.
    const bool opaque = entry.bOpaque && (blend == SDL_BLENDMODE_NONE || blend == SDL_BLENDMODE_BLEND);
    const SDL_Rect whole{0, 0, dw, dh};
    const SDL_FRect at{dst.x, dst.y, static_cast<float>(dw), static_cast<float>(dh)};
    DoCopyDirect(renderer, entry.texture, whole, at, {255, 255, 255, 255}, opaque ? SDL_BLENDMODE_NONE : blend, 0,
                 nullptr, SDL_FLIP_NONE);
    return true;
}

// Once a frame: entries unused for a while go, and the oldest go while the cache is too big.
void TrimPrepared() {
    PreparedCache& cache = Cache();
    ++cache.nFrame;
    if (cache.nFrame % 10 != 0) return;
    for (auto it = cache.entries.begin(); it != cache.entries.end();) {
        // A copy used in one frame only goes soon; the others when unused for a while.
        const uint64_t idle = it->second.nLastUse == it->second.nFirstUse ? 2 : PREPARED_IDLE_FRAMES;
        if (cache.nFrame - it->second.nLastUse >= idle) {
            SDL_DestroyTexture(it->second.texture);
            cache.bytes -= it->second.bytes;
            it = cache.entries.erase(it);
            cache.epoch = NextPreparedEpoch();
        } else {
            ++it;
        }
    }
}

// ---- [immediate] ----------------------------------------------------------------------------------

// A fully transparent fill or copy that blends or adds leaves every pixel as it was (a dialog's
// invisible full-screen touch area): it is not sent to SDL, whose software blending of it would
// still visit every pixel.
bool ChangesNothing(SDL_Color color, SDL_BlendMode blend) {
    return color.a == 0 && (blend == SDL_BLENDMODE_BLEND || blend == SDL_BLENDMODE_ADD);
}

void DoCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color color,
            SDL_BlendMode blend, double angle, const SDL_FPoint* center, SDL_RendererFlip flip,
            const Command* command = nullptr) {
    if (ChangesNothing(color, blend)) return;
    if (flip == SDL_FLIP_NONE && CopyPrepared(renderer, texture, src, dst, color, blend, angle, command)) return;
    DoCopyDirect(renderer, texture, src, dst, color, blend, angle, center, flip);
}

void DoCopyDirect(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                  SDL_Color color, SDL_BlendMode blend, double angle, const SDL_FPoint* center, SDL_RendererFlip flip) {
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_SetTextureBlendMode(texture, blend);
    ++S().nSubmits;
    if (angle == 0 && flip == SDL_FLIP_NONE) SDL_RenderCopyF(renderer, texture, &src, &dst);
    else SDL_RenderCopyExF(renderer, texture, &src, &dst, angle, center, flip);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

void DoFill(SDL_Renderer* renderer, const SDL_FRect* rect, SDL_Color color, SDL_BlendMode blend) {
    if (ChangesNothing(color, blend)) return;
    SDL_SetRenderDrawBlendMode(renderer, blend);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    ++S().nSubmits;
    if (rect) SDL_RenderFillRectF(renderer, rect);
    else SDL_RenderFillRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

bool DoGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                const int* indices, int indexCount) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    ++S().nSubmits;
    return SDL_RenderGeometry(renderer, texture, vertices, vertexCount, indices, indexCount) == 0;
}

// Recording applies to the screen of the renderer being recorded, never to a render target.
bool Records(SDL_Renderer* renderer) {
    const State& s = S();
    return s.bRecording && renderer == s.renderer && SDL_GetRenderTarget(renderer) == nullptr;
}

Command& NewCommand(CommandKind kind) {
    State& s = S();
    List& list = s.lists[s.current];
    list.commands.emplace_back();
    Command& c = list.commands.back();
    c.kind = kind;
    c.bClip = s.bClip;
    c.clip = s.clip;
    return c;
}

void SetTexture(Command& c, SDL_Texture* texture) {
    c.texture = texture;
    if (!texture) return;
    c.textureStamp = Texture::GetContentStamp(texture);
    if (c.textureStamp == 0) c.textureStamp = ~0ull - S().nUnknownStamp++;  // unknown: changed every time
    SDL_GetTextureScaleMode(texture, &c.scaleMode);
}

}  // namespace

// ---- [recording] ----------------------------------------------------------------------------------

void DrawList::SetClip(SDL_Renderer* renderer, const SDL_Rect* clip) {
    if (!renderer) return;
    if (!Records(renderer)) {
        SDL_RenderSetClipRect(renderer, clip);
        return;
    }
    State& s = S();
    s.bClip = clip != nullptr;
    s.clip = clip ? *clip : SDL_Rect{};
}

void DrawList::Copy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                    SDL_Color color, SDL_BlendMode blend, double angle, const SDL_FPoint* center,
                    SDL_RendererFlip flip) {
    if (!renderer || !texture) return;
    if (!Records(renderer)) {
        DoCopy(renderer, texture, src, dst, color, blend, angle, center, flip);
        return;
    }
    Command& c = NewCommand(CommandKind::COPY);
    SetTexture(c, texture);
    c.src = src;
    c.dst = dst;
    c.color = color;
    c.blend = blend;
    c.angle = angle;
    c.bCenter = center != nullptr;
    if (center) c.center = *center;
    c.flip = flip;
}

void DrawList::Fill(SDL_Renderer* renderer, const SDL_FRect* rect, SDL_Color color, SDL_BlendMode blend) {
    if (!renderer) return;
    if (!Records(renderer)) {
        DoFill(renderer, rect, color, blend);
        return;
    }
    Command& c = NewCommand(CommandKind::FILL);
    c.bWholeTarget = rect == nullptr;
    if (rect) c.dst = *rect;
    c.color = color;
    c.blend = blend;
}

bool DrawList::Geometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                        const int* indices, int indexCount) {
    if (!renderer || !vertices || vertexCount <= 0 || !indices || indexCount <= 0) return false;
    if (!Records(renderer)) return DoGeometry(renderer, texture, vertices, vertexCount, indices, indexCount);
    for (int i = 0; i < indexCount; ++i) {
        if (indices[i] < 0 || indices[i] >= vertexCount) {
            SDL_SetError("an index is outside the vertices");
            return false;
        }
    }
    State& s = S();
    List& list = s.lists[s.current];
    Command& c = NewCommand(CommandKind::GEOMETRY);
    SetTexture(c, texture);
    c.color = {255, 255, 255, 255};
    c.firstVertex = static_cast<uint32_t>(list.vertices.size());
    c.vertexCount = static_cast<uint32_t>(vertexCount);
    c.firstIndex = static_cast<uint32_t>(list.indices.size());
    c.indexCount = static_cast<uint32_t>(indexCount);
    list.vertices.insert(list.vertices.end(), vertices, vertices + vertexCount);
    list.indices.insert(list.indices.end(), indices, indices + indexCount);
    return true;
}

// ---- [frame] --------------------------------------------------------------------------------------

namespace {

void Execute(SDL_Renderer* renderer, const Command& c, const List& list) {
    switch (c.kind) {
        case CommandKind::FILL:
            DoFill(renderer, c.bWholeTarget ? nullptr : &c.dst, c.color, c.blend);
            break;
        case CommandKind::COPY:
            DoCopy(renderer, c.texture, c.src, c.dst, c.color, c.blend, c.angle, c.bCenter ? &c.center : nullptr,
                   c.flip, &c);
            break;
        case CommandKind::GEOMETRY:
            if (!DoGeometry(renderer, c.texture, &list.vertices[c.firstVertex], static_cast<int>(c.vertexCount),
                            &list.indices[c.firstIndex], static_cast<int>(c.indexCount)))
                S().geometryFailure.Error(
                    [] { return std::string("DrawList: cannot draw triangles: ") + SDL_GetError(); });
            break;
    }
}

// A command's pixels that an opaque command drawn later overwrites anyway are left out on a
// renderer that fills pixel by pixel:
//   - the parts of a command under the largest such cover among the next few commands (an
//     outline's four copies under the tile they outline);
//   - a command whose pixels in the redrawn area lie wholly under the opaque commands drawn after
//     it (the backdrop under a row of tiles), and the black that starts the redrawn area when it
//     ends up covered. Adjacent covers of the same height or width are joined into one rectangle.
constexpr std::size_t COVER_LOOKAHEAD = 4;
constexpr std::size_t MAX_COVERS = 32;

bool Overwrites(const Command& c) {
    if (c.kind == CommandKind::GEOMETRY || (c.kind == CommandKind::FILL && c.bWholeTarget) || c.angle != 0)
        return false;
    if (c.blend == SDL_BLENDMODE_NONE) return true;
    return c.blend == SDL_BLENDMODE_BLEND && c.color.a == 255 &&
           (c.kind == CommandKind::FILL || Texture::IsOpaque(c.texture));
}

// The pixels an overwriting command certainly covers. `exact`: SDL's software renderer with its
// default viewport and scale, which draws a fill, a plain copy and a prepared one over whole pixels
// from (int) x to (int) x + (int) w (and so in y); otherwise (and for a scaled copy SDL scales by
// itself) one pixel in from its edges, for SDL's rounding.
SDL_Rect CoverOf(const Command& c, SDL_Renderer* renderer, bool exact) {
    SDL_Rect cover{0, 0, 0, 0};
    bool whole = exact && (c.kind == CommandKind::FILL || c.flip == SDL_FLIP_NONE);
    if (whole && c.kind == CommandKind::COPY &&
        (static_cast<int>(c.dst.w) != c.src.w || static_cast<int>(c.dst.h) != c.src.h) &&
        !Remembered(&c, Cache())) {
        PreparedKey key{};
        const Texture* owner = nullptr;
        whole = PreparedKeyOf(renderer, c.texture, c.src, c.dst, c.color, c.angle, key, owner);
    }
    if (whole) {
        cover = {static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(c.dst.w),
                 static_cast<int>(c.dst.h)};
        if (cover.w <= 0 || cover.h <= 0) return {0, 0, 0, 0};
    } else {
        const int x0 = static_cast<int>(std::ceil(c.dst.x)) + 1, y0 = static_cast<int>(std::ceil(c.dst.y)) + 1;
        const int x1 = static_cast<int>(std::floor(c.dst.x + c.dst.w)) - 1;
        const int y1 = static_cast<int>(std::floor(c.dst.y + c.dst.h)) - 1;
        if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
        cover = {x0, y0, x1 - x0, y1 - y0};
    }
    return c.bClip ? Intersect(cover, c.clip) : cover;
}

// The covers of one list's commands, each worked out once while the list is drawn.
struct Covers {
    const List* list = nullptr;
    std::vector<SDL_Rect> rects;
    std::vector<uint8_t> known;
    SDL_Renderer* renderer = nullptr;
    bool exact = false;
    void Begin(const List& l, SDL_Renderer* r, bool e) {
        list = &l, renderer = r, exact = e;
        rects.resize(l.commands.size());
        known.assign(l.commands.size(), 0);
    }
    const SDL_Rect& At(std::size_t i) {
        if (!known[i]) {
            const Command& c = list->commands[i];
            rects[i] = Overwrites(c) ? CoverOf(c, renderer, exact) : SDL_Rect{0, 0, 0, 0};
            known[i] = 1;
        }
        return rects[i];
    }
};

Covers& TheCovers() { return EngineState::Current().Get<Covers>(); }

SDL_Rect FindCover(const List& list, std::size_t at, Covers& covers) {
    const Command& c = list.commands[at];
    if (c.kind == CommandKind::GEOMETRY) return {0, 0, 0, 0};
    SDL_Rect best{0, 0, 0, 0};
    const std::size_t end = std::min(list.commands.size(), at + 1 + COVER_LOOKAHEAD);
    for (std::size_t j = at + 1; j < end; ++j) {
        const SDL_Rect cover = Intersect(covers.At(j), c.bounds);
        if (static_cast<int64_t>(cover.w) * cover.h > static_cast<int64_t>(best.w) * best.h) best = cover;
    }
    return best;
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Adds a cover to the set, joined with those it continues into one rectangle.
void AddCover(std::vector<SDL_Rect>& covers, SDL_Rect r) {
    if (IsEmpty(r)) return;
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < covers.size(); ++i) {
            const SDL_Rect& o = covers[i];
            const bool rows = o.y == r.y && o.h == r.h && o.x <= r.x + r.w && r.x <= o.x + o.w;
            const bool cols = o.x == r.x && o.w == r.w && o.y <= r.y + r.h && r.y <= o.y + o.h;
            if (Contains(o, r)) return;
            if (rows || cols || Contains(r, o)) {
                r = Union(r, o);
                covers[i] = covers.back();
                covers.pop_back();
                joined = true;
                break;
            }
        }
    }
    if (covers.size() < MAX_COVERS) {
        covers.push_back(r);
        return;
    }
    auto smallest = std::min_element(covers.begin(), covers.end(), [](const SDL_Rect& a, const SDL_Rect& b) {
        return static_cast<int64_t>(a.w) * a.h < static_cast<int64_t>(b.w) * b.h;
    });
    if (static_cast<int64_t>(smallest->w) * smallest->h < static_cast<int64_t>(r.w) * r.h) *smallest = r;
}

// Marks in `hidden` the commands of `list` whose pixels in `area` the later ones overwrite; true
// when the area ends up wholly covered.
bool FindHidden(const List& list, const SDL_Rect& area, Covers& known, std::vector<uint8_t>& hidden,
                std::vector<SDL_Rect>& covers) {
    hidden.assign(list.commands.size(), 0);
    covers.clear();
    for (std::size_t i = list.commands.size(); i-- > 0;) {
        const Command& c = list.commands[i];
        SDL_Rect seen = Intersect(c.bounds, area);
        if (c.bClip) seen = Intersect(seen, c.clip);
        if (IsEmpty(seen)) continue;
        for (const SDL_Rect& cover : covers)
            if (Contains(cover, seen)) {
                hidden[i] = 1;
                break;
            }
        if (!hidden[i]) AddCover(covers, known.At(i));
    }
    for (const SDL_Rect& cover : covers)
        if (Contains(cover, area)) return true;
    return false;
}

// True when SDL draws on `renderer` in whole pixels as CoverOf's exact rule says.
bool DrawsWholePixels(SDL_Renderer* renderer) {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer, &viewport);
    return sx == 1 && sy == 1 && viewport.x == 0 && viewport.y == 0 && UsesPrepared(renderer);
}

// ---- [batches]
// On a renderer that draws through a graphics API every SDL call is a draw of its own with its
// state changes (about 45 us of CPU each under a software GL driver). There, consecutive copies,
// fills and triangles that share a texture, a blend mode and a clip rectangle go out as one
// SDL_RenderGeometry call, each copy as two triangles with its tint in the vertex colours. SDL's
// software renderer turns rectangles of geometry back into copies and would miss the prepared
// copies above: there every command is drawn by itself.

struct Batch {
    SDL_Texture* texture = nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    bool bClip = false;
    SDL_Rect clip{};
    float tw = 1, th = 1;
    int nCommands = 0;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

Batch& TheBatch() { return EngineState::Current().Get<Batch>(); }

bool Batches(SDL_Renderer* renderer) {
    State& s = S();
    if (s.batchRenderer != renderer) {
        SDL_RendererInfo info{};
        s.batchRenderer = renderer;
        s.bBatches = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    }
    return s.bBatches || s.bForceBatches;
}

// The blend mode a command draws with in a batch: an opaque overwrite blends to the same pixels.
SDL_BlendMode BatchBlend(const Command& c) {
    if (c.kind == CommandKind::GEOMETRY) return SDL_BLENDMODE_BLEND;
    if (c.blend == SDL_BLENDMODE_NONE && c.color.a == 255 &&
        (c.kind == CommandKind::FILL || Texture::IsOpaque(c.texture)))
        return SDL_BLENDMODE_BLEND;
    return c.blend;
}

bool CanBatch(const Command& c) { return c.kind != CommandKind::COPY || c.angle == 0; }

void FlushBatch(SDL_Renderer* renderer) {
    Batch& batch = TheBatch();
    if (batch.nCommands == 0) return;
    SDL_RenderSetClipRect(renderer, batch.bClip ? &batch.clip : nullptr);
    SDL_SetRenderDrawBlendMode(renderer, batch.blend);
    if (batch.texture) SDL_SetTextureBlendMode(batch.texture, batch.blend);
    ++S().nSubmits;
    if (SDL_RenderGeometry(renderer, batch.texture, batch.vertices.data(), static_cast<int>(batch.vertices.size()),
                           batch.indices.data(), static_cast<int>(batch.indices.size())) != 0)
        S().geometryFailure.Error([] { return std::string("DrawList: cannot draw a batch: ") + SDL_GetError(); });
    if (batch.texture) SDL_SetTextureBlendMode(batch.texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    batch.nCommands = 0;
    batch.vertices.clear();
    batch.indices.clear();
}

void AddQuad(Batch& batch, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
             SDL_Color color) {
    const int base = static_cast<int>(batch.vertices.size());
    batch.vertices.push_back({{x0, y0}, color, {u0, v0}});
    batch.vertices.push_back({{x1, y0}, color, {u1, v0}});
    batch.vertices.push_back({{x1, y1}, color, {u1, v1}});
    batch.vertices.push_back({{x0, y1}, color, {u0, v1}});
    const int quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    batch.indices.insert(batch.indices.end(), quad, quad + 6);
}

// Adds the command to the batch, drawing the batch first when the command needs another one.
void AddToBatch(SDL_Renderer* renderer, const Command& c, const List& list, bool bClip, const SDL_Rect& clip) {
    Batch& batch = TheBatch();
    const SDL_BlendMode blend = BatchBlend(c);
    if (batch.nCommands > 0 && (batch.texture != c.texture || batch.blend != blend || batch.bClip != bClip ||
                                (bClip && !SameRect(batch.clip, clip))))
        FlushBatch(renderer);
    if (batch.nCommands == 0) {
        batch.texture = c.texture;
        batch.blend = blend;
        batch.bClip = bClip;
        batch.clip = clip;
        int tw = 1, th = 1;
        if (c.texture) SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
        batch.tw = static_cast<float>(std::max(1, tw)), batch.th = static_cast<float>(std::max(1, th));
    }
    ++batch.nCommands;
    switch (c.kind) {
        case CommandKind::FILL: {
            const SDL_FRect r = c.bWholeTarget ? SDL_FRect{0, 0, S().screenSize.x, S().screenSize.y} : c.dst;
            AddQuad(batch, r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 0, 0, c.color);
            break;
        }
        case CommandKind::COPY: {
            float u0 = c.src.x / batch.tw, u1 = (c.src.x + c.src.w) / batch.tw;
            float v0 = c.src.y / batch.th, v1 = (c.src.y + c.src.h) / batch.th;
            if (c.flip & SDL_FLIP_HORIZONTAL) std::swap(u0, u1);
            if (c.flip & SDL_FLIP_VERTICAL) std::swap(v0, v1);
            AddQuad(batch, c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h, u0, v0, u1, v1, c.color);
            break;
        }
        case CommandKind::GEOMETRY: {
            const int base = static_cast<int>(batch.vertices.size());
            batch.vertices.insert(batch.vertices.end(), list.vertices.begin() + c.firstVertex,
                                  list.vertices.begin() + c.firstVertex + c.vertexCount);
            for (uint32_t i = 0; i < c.indexCount; ++i) batch.indices.push_back(base + list.indices[c.firstIndex + i]);
            break;
        }
    }
}

// Draws the commands of `list` that touch `area` (the whole screen for a full redraw), each
// clipped to its clip rectangle and the area. Returns the number of commands drawn.
int DrawCommands(SDL_Renderer* renderer, const List& list, const SDL_Rect& area, bool full,
                 const std::vector<uint8_t>* hidden = nullptr) {
    const bool batches = Batches(renderer);
    Covers& covers = TheCovers();
    if (!hidden && !batches) covers.Begin(list, renderer, DrawsWholePixels(renderer));
    int drawn = 0;
    for (std::size_t i = 0; i < list.commands.size(); ++i) {
        const Command& c = list.commands[i];
        if (c.bClip && IsEmpty(c.clip)) continue;
        if (IsEmpty(c.bounds) && c.kind != CommandKind::GEOMETRY) continue;
        if ((!full && IsEmpty(Intersect(c.bounds, area))) || (hidden && (*hidden)[i])) {
            if (!batches && c.kind == CommandKind::COPY && c.flip == SDL_FLIP_NONE)
                KeepPrepared(renderer, c);
            continue;
        }
        // A full redraw clips only where the command asks to; a partial one to the area too.
        const bool bClip = c.bClip || !full;
        const SDL_Rect clip = full ? c.clip : (c.bClip ? Intersect(c.clip, area) : area);
        if (bClip && IsEmpty(clip)) continue;
        ++drawn;
        if (batches && CanBatch(c)) {
            AddToBatch(renderer, c, list, bClip, clip);
            continue;
        }
        FlushBatch(renderer);
        const SDL_Rect inside = batches ? SDL_Rect{0, 0, 0, 0} : FindCover(list, i, covers);
        if (IsEmpty(inside)) {
            SDL_RenderSetClipRect(renderer, bClip ? &clip : nullptr);
            Execute(renderer, c, list);
            continue;
        }
        // Only the parts around what the later command covers: above, below, left, right.
        const SDL_Rect& outer = c.bounds;
        const SDL_Rect parts[4] = {
            {outer.x, outer.y, outer.w, inside.y - outer.y},
            {outer.x, inside.y + inside.h, outer.w, outer.y + outer.h - (inside.y + inside.h)},
            {outer.x, inside.y, inside.x - outer.x, inside.h},
            {inside.x + inside.w, inside.y, outer.x + outer.w - (inside.x + inside.w), inside.h},
        };
        for (const SDL_Rect& part : parts) {
            const SDL_Rect partClip = bClip ? Intersect(part, clip) : part;
            if (IsEmpty(partClip)) continue;
            SDL_RenderSetClipRect(renderer, &partClip);
            Execute(renderer, c, list);
        }
    }
    FlushBatch(renderer);
    SDL_RenderSetClipRect(renderer, nullptr);
    return drawn;
}

// Where two lists draw differently. Lists of the same length are compared command by command; of
// different lengths, past the commands both begin and end with.
// A command the same as last frame's draws from the same prepared copy.
void TakeOver(const Command& now, const Command& before) {
    now.prepared = before.prepared;
    now.preparedEpoch = before.preparedEpoch;
}

// A copy that only moved draws from the same prepared copy as before.
bool SamePreparedSource(const Command& a, const Command& b) {
    return a.kind == CommandKind::COPY && b.kind == CommandKind::COPY && a.texture == b.texture &&
           a.textureStamp == b.textureStamp && a.scaleMode == b.scaleMode && SameRect(a.src, b.src) &&
           static_cast<int>(a.dst.w) == static_cast<int>(b.dst.w) &&
           static_cast<int>(a.dst.h) == static_cast<int>(b.dst.h) && SameColor(a.color, b.color) &&
           a.angle == b.angle && a.flip == b.flip;
}

SDL_Rect Damage(const List& now, const List& before) {
    SDL_Rect damage{0, 0, 0, 0};
    const std::size_t n = now.commands.size(), m = before.commands.size();
    if (n == m) {
        for (std::size_t i = 0; i < n; ++i) {
            const Command& a = now.commands[i];
            const Command& b = before.commands[i];
            if (SameCommand(a, now, b, before)) {
                TakeOver(a, b);
                continue;
            }
            if (SamePreparedSource(a, b)) TakeOver(a, b);
            damage = Union(damage, Union(a.bounds, b.bounds));
        }
        return damage;
    }
    std::size_t head = 0, tail = 0;
    while (head < n && head < m && SameCommand(now.commands[head], now, before.commands[head], before))
        TakeOver(now.commands[head], before.commands[head]), ++head;
    while (tail < n - head && tail < m - head &&
           SameCommand(now.commands[n - 1 - tail], now, before.commands[m - 1 - tail], before))
        TakeOver(now.commands[n - 1 - tail], before.commands[m - 1 - tail]), ++tail;
    for (std::size_t i = head; i < n - tail; ++i) damage = Union(damage, now.commands[i].bounds);
    for (std::size_t i = head; i < m - tail; ++i) damage = Union(damage, before.commands[i].bounds);
    return damage;
}

void ClearScreen(SDL_Renderer* renderer) {
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
}

}  // namespace

void DrawList::BeginFrame(SDL_Renderer* renderer, Vec2 screenSize, bool keepsFrame) {
    State& s = S();
    s.renderer = renderer;
    s.screenSize = screenSize;
    s.bKeepsFrame = keepsFrame;
    s.bRecording = renderer != nullptr;
    s.bClip = false;
    s.lists[s.current].Clear();
}

bool DrawList::EndFrame() {
    State& s = S();
    if (!s.bRecording) return false;
    s.bRecording = false;
    SDL_Renderer* renderer = s.renderer;
    List& now = s.lists[s.current];
    List& before = s.lists[1 - s.current];
    const SDL_Rect screen = ScreenRect();
    for (Command& c : now.commands) c.bounds = BoundsOf(c, now);

    bool full =
        s.bInvalid || !s.bHavePrevious || renderer != s.previousRenderer || !(s.screenSize == s.previousScreenSize);
    SDL_Rect damage{0, 0, 0, 0};
    if (!full) {
        damage = Intersect(Damage(now, before), screen);
        // A screen that does not keep its picture is drawn whole or not at all; on one that does,
        // when most of it changed one plain redraw costs less than clipping every command.
        if (!IsEmpty(damage) && (!s.bKeepsFrame || static_cast<int64_t>(damage.w) * damage.h * 10 >
                                                       static_cast<int64_t>(screen.w) * screen.h * 9))
            full = true;
    }

    int drawn = 0;
    if (full) {
        damage = screen;
        ClearScreen(renderer);
        drawn = DrawCommands(renderer, now, screen, true);
    } else if (!IsEmpty(damage)) {
        // The changed area starts black, as a cleared screen does, then every command over it
        // draws, less what later commands overwrite anyway on a renderer drawing pixel by pixel.
        const bool plan = !Batches(renderer);
        if (plan) TheCovers().Begin(now, renderer, DrawsWholePixels(renderer));
        const bool covered = plan && FindHidden(now, damage, TheCovers(), s.listHidden, s.listCovers);
        SDL_RenderSetClipRect(renderer, &damage);
        const SDL_FRect area{static_cast<float>(damage.x), static_cast<float>(damage.y), static_cast<float>(damage.w),
                             static_cast<float>(damage.h)};
        if (!covered) DoFill(renderer, &area, {0, 0, 0, 255}, SDL_BLENDMODE_NONE);
        drawn = DrawCommands(renderer, now, damage, false, plan ? &s.listHidden : nullptr);
    }

    s.lastDamage = IsEmpty(damage) ? SDL_Rect{0, 0, 0, 0} : damage;
    s.bLastFull = full;
    s.nLastCommands = static_cast<int>(now.commands.size());
    s.nLastDrawn = drawn;
    s.bInvalid = false;
    s.bHavePrevious = true;
    s.previousRenderer = renderer;
    s.previousScreenSize = s.screenSize;
    s.current = 1 - s.current;
    return full || !IsEmpty(damage);
}

bool DrawList::DrawLastFrameAgain(SDL_Renderer* renderer) {
    State& s = S();
    if (s.bRecording || !s.bHavePrevious || !renderer || renderer != s.previousRenderer) return false;
    ClearScreen(renderer);
    DrawCommands(renderer, s.lists[1 - s.current], ScreenRect(), true);
    return true;
}

void DrawList::Invalidate() { S().bInvalid = true; }
void DrawList::TrimCache() {
    S().nLastSubmits = S().nSubmits;
    S().nSubmits = 0;
    TrimPrepared();
}
void DrawList::ReleaseRenderer(SDL_Renderer* renderer) {
    PreparedCache& cache = Cache();
    if (renderer && cache.renderer == renderer) {
        DropPrepared(cache);
        cache.renderer = nullptr;
    }
}
std::size_t DrawList::GetCacheBytes() { return Cache().bytes; }
void DrawList::ForceBatches(bool on) { S().bForceBatches = on; }
bool DrawList::IsRecording() { return S().bRecording; }
bool DrawList::IsRecordingFor(SDL_Renderer* renderer) { return renderer && Records(renderer); }
SDL_Rect DrawList::GetLastDamage() { return S().lastDamage; }
bool DrawList::WasLastFrameFull() { return S().bLastFull; }
int DrawList::GetLastCommandCount() { return S().nLastCommands; }
int DrawList::GetLastDrawnCount() { return S().nLastDrawn; }
int DrawList::GetLastSubmitCount() { return S().nLastSubmits; }

}  // namespace engine
