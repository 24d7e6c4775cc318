// Engine objects and handles. Every engine object has an id made of a slot index and a generation
// (zero means none). A Ref<T> holds the id and reads as empty once the object is gone. Destroy()
// marks an object; the engine carries the destruction out at the end of the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNone() const { return generation == 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

struct ObjectIdHash {
    std::size_t operator()(const ObjectId& id) const noexcept {
        // 64 bits before hashing: size_t is 32 bits wide on some targets (WebAssembly).
        return std::hash<uint64_t>{}((static_cast<uint64_t>(id.index) << 32) | id.generation);
    }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId GetId() const { return m_id; }
    bool IsDestroyRequested() const { return m_bDestroyRequested; }

    // Marks the object for destruction at the end of the frame (see Object::FlushDestroyed).
    static void Destroy(Object* object);

    // Looks an id up; nullptr when the object no longer exists.
    static Object* Resolve(ObjectId id);

    // Carries out every destruction requested so far. Called by the engine at the end of a frame.
    static void FlushDestroyed();

    static std::size_t LiveCount();

protected:
    // Carries the destruction out. The default deletes the object; owned objects (nodes,
    // components) override it to detach themselves from their owner, which deletes them.
    virtual void DestroyNow();

private:
    ObjectId m_id;
    bool m_bDestroyRequested = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* object) : m_id(object ? object->GetId() : ObjectId{}) {}
    template <class U>
    Ref(const Ref<U>& other) : m_id(other.Get() ? other.GetId() : ObjectId{}) {
        static_assert(std::is_base_of_v<T, U>);
    }

    T* Get() const { return static_cast<T*>(Object::Resolve(m_id)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId GetId() const { return m_id; }
    void Reset() { m_id = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_id == b.m_id; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    ObjectId m_id;
};

template <class T>
struct RefHash {
    std::size_t operator()(const Ref<T>& ref) const noexcept { return ObjectIdHash{}(ref.GetId()); }
};

}  // namespace engine
