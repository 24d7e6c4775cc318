/*
 * Keeps a table from message keys to handler lists and a chain of the broadcasts under way, with
 * the checks and log reports around them. Type and enumerator names are cut out of the compiler's
 * function signature text. A key may stand in the table with an empty entry: ClearInvalidDelegate
 * leaves it there, while PostListenerRemoving takes it out. CheckRecursiveCall extends the chain,
 * and ClearRecursiveCallCheck empties it. No lock guards the table or the chain, so they must not
 * be used from several threads at once.
 */
#include "game/core/MessageHelper.h"

#include <algorithm>

#include "engine/core/EngineLog.h"
#include "game/util/StringFormat.h"

// ---- names -----------------------------------------------------------------------------------

namespace message_detail {

// For "void F() [with T = int; U = char]" and "T" this gives "int". The marker includes the
// opening bracket, so only the first argument is found; for another name the whole text comes
// back. The result is a view into the caller's text and lives no longer than that.
std::string_view TemplateArgument(std::string_view prettyFunction, std::string_view param) {
    const std::string marker = "[with " + std::string(param) + " = ";
    auto begin = prettyFunction.find(marker);
    if (begin == std::string_view::npos) return prettyFunction;
    begin += marker.size();
    // The argument ends at the first ';' or the closing ']' outside of brackets.
    int depth = 0;
    for (auto i = begin; i < prettyFunction.size(); ++i) {
        char c = prettyFunction[i];
        if (c == '<' || c == '(' || c == '[') ++depth;
        if (c == '>' || c == ')') --depth;
        if (c == ']') {
            // Only a closing bracket at depth 0 ends the argument. In "int [3]" the inner pair
            // takes the depth to 1 and back to 0, and the scan goes on.
            if (depth == 0) return prettyFunction.substr(begin, i - begin);
            --depth;
        }
        if (c == ';' && depth == 0) return prettyFunction.substr(begin, i - begin);
    }
    return prettyFunction.substr(begin);
}

std::string TidyTypeName(std::string_view raw) {
    std::string name(raw);
    const std::string_view longForms[] = {
        "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
        "std::__cxx11::basic_string<char>",
    };
    for (auto longForm : longForms) {
        // The search goes on from the replaced spot; the short name contains neither long form, so
        // the loop ends. "std::vector<std::__cxx11::basic_string<char> >" becomes
        // "std::vector<std::string >".
        for (auto pos = name.find(longForm); pos != std::string::npos; pos = name.find(longForm, pos))
            name.replace(pos, longForm.size(), "std::string");
    }
    return name;
}

std::string_view EnumeratorName(std::string_view prettyFunction) {
    std::string_view value = TemplateArgument(prettyFunction, "auto V");
    // A value without an enumerator is printed as a cast, such as "(Color)7", and gives an empty
    // name. "Color::Red" gives "Red".
    if (value.empty() || value.front() == '(') return {};
    auto colon = value.rfind("::");
    if (colon != std::string_view::npos) value.remove_prefix(colon + 2);
    return value;
}

}  // namespace message_detail

// ---- state -----------------------------------------------------------------------------------

namespace {

// Keys on the chain of broadcasts under way; the same key may stand several times.
std::vector<message_detail::MessageKey>& MessageBroadcasting() {
    static auto* s_list = new std::vector<message_detail::MessageKey>();  // lives for the whole run
    return *s_list;
}

// The name is left out; it serves only the log texts.
bool SameKey(const message_detail::MessageKey& a, const message_detail::MessageKey& b) {
    return a.type == b.type && a.value == b.value;
}

}  // namespace

MessageHelper::Table& MessageHelper::MessageTable() {
    static auto* s_table = new Table();  // lives for the whole run
    return *s_table;
}

MessageHelper::Entry* MessageHelper::FindEntry(const Key& key) {
    auto& table = MessageTable();
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

// Inserts an empty entry for an unknown key, unlike FindEntry, which returns null and leaves the
// table as it is.
MessageHelper::Entry& MessageHelper::FindOrInsertEntry(const Key& key) { return MessageTable()[key]; }

// ---- operations ------------------------------------------------------------------------------

void MessageHelper::PostListenerRemoving(const Key& key) {
    auto& table = MessageTable();
    auto it = table.find(key);
    // Erases the key only if its entry holds no handler list.
    if (it != table.end() && !it->second) table.erase(it);
}

// True means only that the key is in the table; after the clean-up its entry may hold no handlers.
bool MessageHelper::PreBroadcasting(const Key& key) {
    const bool bInTable = FindEntry(key) != nullptr;
    ClearInvalidDelegate(key);
    return bInTable;
}

void MessageHelper::ClearInvalidDelegate(const Key& key) {
    Entry* entry = FindEntry(key);
    if (!entry || !*entry) return;
    (*entry)->ClearInvalid();
    // No valid handler left: the entry is empty and its kind free again; the key stays.
    if ((*entry)->Count() == 0) entry->reset();
}

// True tells the caller to stop. The count covers earlier occurrences only: with a limit of 3, the
// fourth nested call finds 3 and passes, and the fifth finds 4 and is refused.
bool MessageHelper::CheckRecursiveCall(const Key& key) {
    auto& broadcasting = MessageBroadcasting();
    const auto count = std::count_if(broadcasting.begin(), broadcasting.end(),
                                     [&key](const Key& other) { return SameKey(key, other); });
    if (count >= 1) engine::EngineLog::Log(StringFormat("Message:{0} is called {1} times", key.name, count));
    if (count > maxRecursiveCall) {
        engine::EngineLog::Error(
            StringFormat("Message:{0} has been called more than {1} times", key.name, maxRecursiveCall));
        // Empties the chain for all keys, not just this one, and the refused call is not added.
        broadcasting.clear();
        return true;
    }
    broadcasting.push_back(key);
    return false;
}

void MessageHelper::ClearRecursiveCallCheck() { MessageBroadcasting().clear(); }

// Also true for a key whose entry is empty; GetHandlerCount gives 0 there.
bool MessageHelper::HasMessage(const Key& key) { return FindEntry(key) != nullptr; }

std::size_t MessageHelper::GetHandlerCount(const Key& key) {
    Entry* entry = FindEntry(key);
    return entry && *entry ? (*entry)->Count() : 0;
}

void MessageHelper::LogKindMismatch(bool bAdding, const Key& key, const message_detail::HandlerListBase& registered,
                                    const std::string& offeredName, const std::string& offeredNameWithTypes) {
    std::string registeredName = registered.Name();
    std::string offered = offeredName;
    // When both names read the same, the message would not show the difference, so both sides
    // switch to the form with types.
    if (registeredName == offered) {
        registeredName = registered.NameWithTypes();
        offered = offeredNameWithTypes;
    }
    if (bAdding)
        engine::EngineLog::Exception(StringFormat(
            "[MessageHelper] Pre-Adding listener for message-{0} failed, since type should be {1} but you gave {2}",
            key.name, registeredName, offered));
    else
        engine::EngineLog::Exception(
            StringFormat("[MessageHelper] Pre-Removing listener for message-{0} failed, "
                         "since supported type is {1} but you try to remove type {2}!",
                         key.name, registeredName, offered));
}

// The key name is logged as an entry of its own, so the failure text goes out unchanged.
void MessageHelper::LogHandlerFailure(const Key& key, const std::string& what) {
    engine::EngineLog::Log(key.name);
    engine::EngineLog::Exception(what);
}
