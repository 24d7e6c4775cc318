// The process-wide typed message bus. A message key is a value of any enumeration (keys of two
// enumerations never collide); each key carries handlers of one kind (MessageHandler<> to
// MessageHandler<T1, T2, T3, T4>), called in registration order by Broadcast. Handlers whose owner
// was destroyed are dropped; re-entrant broadcasting is bounded. Main thread only: no lock.
//
// Index:
//   1. handler kinds and their names
//   2. message keys and their names
//   3. MessageHelper
//   4. template definitions
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Guard.h"
#include "game/core/MessageName.h"
#include "game/core/ReflectFunc.h"

// ---- 1. handler kinds ------------------------------------------------------------------------

template <class... Args>
using MessageHandler = engine::Callback<Args...>;

namespace message_detail {

// GCC spells a template argument inside __PRETTY_FUNCTION__ as "[with T = ...; ...]".
std::string_view TemplateArgument(std::string_view prettyFunction, std::string_view param);

template <class T>
constexpr std::string_view TypePrettyText() {
    return __PRETTY_FUNCTION__;
}

// Readable name of a C++ type ("int", "std::string", "const Foo&").
std::string TidyTypeName(std::string_view raw);

template <class T>
std::string TypeName() {
    return TidyTypeName(TemplateArgument(TypePrettyText<T>(), "T"));
}

// "MessageHandler" for no argument, otherwise "MessageHandler`" and the argument count.
template <class... Args>
std::string KindName() {
    if constexpr (sizeof...(Args) == 0) return "MessageHandler";
    else return "MessageHandler`" + std::to_string(sizeof...(Args));
}

// The kind name with its argument types, to tell apart two kinds with the same count.
template <class... Args>
std::string KindNameWithTypes() {
    std::string names;
    ((names += (names.empty() ? "" : ", ") + TypeName<Args>()), ...);
    return KindName<Args...>() + "[" + names + "]";
}

// ---- 2. message keys -------------------------------------------------------------------------

template <auto V>
constexpr std::string_view EnumValuePrettyText() {
    return __PRETTY_FUNCTION__;
}

// The enumerator's name in a pretty-printed value ("Ns::MessageName::DEBUG_INFO" -> "DEBUG_INFO");
// empty for a value without a name (printed as "(MessageName)7").
std::string_view EnumeratorName(std::string_view prettyFunction);

inline constexpr int ENUM_NAME_MIN = -8;
inline constexpr int ENUM_NAME_MAX = 63;

template <class E, int... I>
std::string_view EnumNameLookup(int64_t value, std::integer_sequence<int, I...>) {
    static const std::string_view s_names[] = {
        EnumeratorName(EnumValuePrettyText<static_cast<E>(ENUM_NAME_MIN + I)>())...};
    if (value < ENUM_NAME_MIN || value > ENUM_NAME_MAX) return {};
    return s_names[value - ENUM_NAME_MIN];
}

// The name of an enumeration value, or its number for a value without a name.
template <class E>
std::string EnumValueName(E value) {
    const auto number = static_cast<int64_t>(value);
    std::string_view name =
        EnumNameLookup<E>(number, std::make_integer_sequence<int, ENUM_NAME_MAX - ENUM_NAME_MIN + 1>{});
    return name.empty() ? std::to_string(number) : std::string(name);
}

// Enumeration type and value; compared by both.
struct MessageKey {
    std::type_index type;
    int64_t value;
    std::string name;
    friend bool operator<(const MessageKey& a, const MessageKey& b) {
        if (a.type != b.type) return a.type < b.type;
        return a.value < b.value;
    }
};

template <class E>
MessageKey MakeKey(E message) {
    static_assert(std::is_enum_v<E>, "message keys are enumeration values");
    return MessageKey{std::type_index(typeid(E)), static_cast<int64_t>(message), EnumValueName(message)};
}

// The handlers of one key, all of one kind.
class HandlerListBase {
public:
    virtual ~HandlerListBase() = default;
    virtual std::type_index Kind() const = 0;
    virtual std::string Name() const = 0;
    virtual std::string NameWithTypes() const = 0;
    virtual std::size_t Count() const = 0;
    // Drops the invalid handlers, keeping the order.
    virtual void ClearInvalid() = 0;
};

template <class... Args>
class HandlerList final : public HandlerListBase {
public:
    std::type_index Kind() const override { return std::type_index(typeid(HandlerList)); }
    std::string Name() const override { return KindName<Args...>(); }
    std::string NameWithTypes() const override { return KindNameWithTypes<Args...>(); }
    std::size_t Count() const override { return m_list.size(); }
    void ClearInvalid() override { m_list = ReflectFunc::ClearInvalidDelegate(m_list); }
    std::vector<MessageHandler<Args...>> m_list;
};

// Broadcast arguments become the handler kind's types: by value, and texts as std::string.
template <class T>
struct BusArg {
    using Type = std::decay_t<T>;
};
template <>
struct BusArg<const char*> {
    using Type = std::string;
};
template <>
struct BusArg<char*> {
    using Type = std::string;
};
template <class T>
using BusArgT = typename BusArg<std::decay_t<T>>::Type;

}  // namespace message_detail

// ---- 3. MessageHelper ------------------------------------------------------------------------

class MessageHelper {
public:
    static constexpr int maxRecursiveCall = 5;

    template <class E, class... Args>
    static void AddListener(E message, const MessageHandler<Args...>& handler);
    template <class E, class... Args>
    static void RemoveListener(E message, const MessageHandler<Args...>& handler);
    // Calls every handler of the kind MessageHandler<decayed argument types...> registered for
    // the message (a text literal counts as std::string).
    template <class E, class... Args>
    static void Broadcast(E message, Args&&... args);

    template <class E, class... Args>
    static bool PreListenerAdding(E message, const MessageHandler<Args...>& handler);
    template <class E, class... Args>
    static bool PreListenerRemoving(E message, const MessageHandler<Args...>& handler);
    template <class E>
    static void PostListenerRemoving(E message) {
        PostListenerRemoving(message_detail::MakeKey(message));
    }
    template <class E>
    static bool PreBroadcasting(E message) {
        return PreBroadcasting(message_detail::MakeKey(message));
    }
    template <class E>
    static void ClearInvalidDelegate(E message) {
        ClearInvalidDelegate(message_detail::MakeKey(message));
    }
    template <class E>
    static bool CheckRecursiveCall(E message) {
        return CheckRecursiveCall(message_detail::MakeKey(message));
    }
    static void ClearRecursiveCallCheck();

    // Inspection without side effects: whether the key is in the table, and how many handlers
    // its entry holds (0 for an absent key or an empty entry).
    template <class E>
    static bool HasMessage(E message) {
        return HasMessage(message_detail::MakeKey(message));
    }
    template <class E>
    static std::size_t GetHandlerCount(E message) {
        return GetHandlerCount(message_detail::MakeKey(message));
    }

private:
    using Key = message_detail::MessageKey;
    // An empty entry is a null list.
    using Entry = std::unique_ptr<message_detail::HandlerListBase>;
    using Table = std::map<Key, Entry>;

    static Table& MessageTable();
    static Entry* FindEntry(const Key& key);
    static Entry& FindOrInsertEntry(const Key& key);

    static void PostListenerRemoving(const Key& key);
    static bool PreBroadcasting(const Key& key);
    static void ClearInvalidDelegate(const Key& key);
    static bool CheckRecursiveCall(const Key& key);
    static bool HasMessage(const Key& key);
    static std::size_t GetHandlerCount(const Key& key);

    // Mismatch texts; the kind names carry their argument types only when the plain names agree.
    static void LogKindMismatch(bool bAdding, const Key& key, const message_detail::HandlerListBase& registered,
                                const std::string& offeredName, const std::string& offeredNameWithTypes);
    static void LogHandlerFailure(const Key& key, const std::string& what);
};

// ---- 4. template definitions -----------------------------------------------------------------

template <class E, class... Args>
bool MessageHelper::PreListenerAdding(E message, const MessageHandler<Args...>& handler) {
    if (handler.IsEmpty()) return false;
    const Key key = message_detail::MakeKey(message);
    Entry& entry = FindOrInsertEntry(key);
    if (!entry) return true;
    auto* list = dynamic_cast<message_detail::HandlerList<Args...>*>(entry.get());
    if (!list) {
        LogKindMismatch(true, key, *entry, message_detail::KindName<Args...>(),
                        message_detail::KindNameWithTypes<Args...>());
        return false;
    }
    for (const auto& registered : list->m_list)
        if (registered == handler) return false;
    return true;
}

template <class E, class... Args>
void MessageHelper::AddListener(E message, const MessageHandler<Args...>& handler) {
    static_assert(((std::is_same_v<Args, std::remove_cvref_t<Args>>)&&...),
                  "handler arguments are taken by value: Broadcast never passes references");
    if (!PreListenerAdding(message, handler)) return;
    Entry& entry = FindOrInsertEntry(message_detail::MakeKey(message));
    if (!entry) entry = std::make_unique<message_detail::HandlerList<Args...>>();
    static_cast<message_detail::HandlerList<Args...>*>(entry.get())->m_list.push_back(handler);
}

template <class E, class... Args>
bool MessageHelper::PreListenerRemoving(E message, const MessageHandler<Args...>& handler) {
    const Key key = message_detail::MakeKey(message);
    Entry* entry = FindEntry(key);
    if (!entry || !*entry) return false;
    if (handler.IsEmpty()) return false;
    bool bSameKind = dynamic_cast<message_detail::HandlerList<Args...>*>(entry->get()) != nullptr;
    if (!bSameKind)
        LogKindMismatch(false, key, **entry, message_detail::KindName<Args...>(),
                        message_detail::KindNameWithTypes<Args...>());
    ClearInvalidDelegate(key);
    return bSameKind;
}

template <class E, class... Args>
void MessageHelper::RemoveListener(E message, const MessageHandler<Args...>& handler) {
    const Key key = message_detail::MakeKey(message);
    if (PreListenerRemoving(message, handler)) {
        Entry* entry = FindEntry(key);
        if (entry && *entry) {
            auto& list = static_cast<message_detail::HandlerList<Args...>*>(entry->get())->m_list;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (*it == handler) {
                    list.erase(it);
                    break;
                }
            }
            if (list.empty()) entry->reset();
        }
    }
    PostListenerRemoving(key);
}

template <class E, class... Args>
void MessageHelper::Broadcast(E message, Args&&... args) {
    using List = message_detail::HandlerList<message_detail::BusArgT<Args>...>;
    const Key key = message_detail::MakeKey(message);
    if (CheckRecursiveCall(key)) return;
    const bool bInTable = PreBroadcasting(key);
    Entry* entry = bInTable ? FindEntry(key) : nullptr;
    if (entry && *entry) {
        if (auto* list = dynamic_cast<List*>(entry->get())) {
            // Handlers added or removed by a handler take effect from the next broadcast.
            const auto snapshot = list->m_list;
            const std::tuple<message_detail::BusArgT<Args>...> values{std::forward<Args>(args)...};
            for (const auto& handler : snapshot) {
                std::string error;
                if (!engine::Guard::Try([&] { std::apply([&handler](const auto&... v) { handler(v...); }, values); },
                                        error))
                    LogHandlerFailure(key, error);
            }
        }
    }
    ClearRecursiveCallCheck();
}
