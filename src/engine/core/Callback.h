// A callable bound to an optional owner and a function, comparable like a delegate: two callbacks
// built from the same object and the same member function are equal, and a callback whose owner
// (an engine Object) has been destroyed is invalid and must not be called.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

namespace detail {
inline uint64_t NextLambdaKey() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
}  // namespace detail

template <class... Args>
class Callback {
public:
    Callback() = default;

    // Member function of an object. Engine objects are tracked by handle; any other object is
    // assumed to outlive the callback (process-wide singletons).
    template <class T>
    Callback(T* owner, void (T::*method)(Args...)) {
        if (!owner || !method) return;
        m_fn = [owner, method](Args... args) { (owner->*method)(std::forward<Args>(args)...); };
        SetKey(owner, &method, sizeof(method));
        if constexpr (std::is_base_of_v<Object, T>) {
            m_owner = owner->GetId();
            m_bHasOwner = true;
        }
    }

    // Free or static function.
    Callback(void (*fn)(Args...)) {
        if (!fn) return;
        m_fn = fn;
        SetKey(nullptr, &fn, sizeof(fn));
    }

    // Any callable; equal only to its own copies. An owner, when given, ends its validity.
    template <class F,
              class = std::enable_if_t<std::is_invocable_v<F, Args...> && !std::is_pointer_v<std::decay_t<F>> &&
                                       !std::is_same_v<std::decay_t<F>, Callback>>>
    Callback(F&& fn, const Object* owner = nullptr) {
        m_fn = std::function<void(Args...)>(std::forward<F>(fn));
        uint64_t key = detail::NextLambdaKey();
        SetKey(nullptr, &key, sizeof(key));
        if (owner) {
            m_owner = owner->GetId();
            m_bHasOwner = true;
        }
    }

    bool IsEmpty() const { return !m_fn; }
    bool HasOwner() const { return m_bHasOwner; }
    ObjectId GetOwnerId() const { return m_owner; }
    // A function is present and, for a bound object, the object still exists.
    bool IsValid() const {
        if (!m_fn) return false;
        if (!m_bHasOwner) return true;
        Object* owner = Object::Resolve(m_owner);
        return owner && !owner->IsDestroyRequested();
    }
    explicit operator bool() const { return !IsEmpty(); }

    void operator()(Args... args) const {
        if (IsValid()) m_fn(std::forward<Args>(args)...);
    }

    friend bool operator==(const Callback& a, const Callback& b) {
        if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
        return a.m_target == b.m_target && a.m_key == b.m_key;
    }

private:
    void SetKey(const void* target, const void* bytes, std::size_t size) {
        m_target = target;
        m_key.fill(0);
        std::memcpy(m_key.data(), bytes, size < m_key.size() ? size : m_key.size());
    }

    std::function<void(Args...)> m_fn;
    const void* m_target = nullptr;
    std::array<unsigned char, 16> m_key{};
    ObjectId m_owner;
    bool m_bHasOwner = false;
};

using Action = Callback<>;

}  // namespace engine
