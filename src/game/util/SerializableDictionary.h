// A map the engine's serializer can store: before storing, the contents are copied into two
// parallel lists (keys and values); after loading, the map is rebuilt from them.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"

template <class TKey, class TValue>
class SerializableDictionary : public std::map<TKey, TValue> {
public:
    SerializableDictionary() = default;
    virtual ~SerializableDictionary() = default;

    // Fills the lists from the map, in the map's order.
    virtual void OnBeforeSerialize() {
        m_keys.clear();
        m_values.clear();
        m_keys.reserve(this->size());
        m_values.reserve(this->size());
        for (const auto& [key, value] : *this) {
            m_keys.push_back(key);
            m_values.push_back(value);
        }
    }

    // Rebuilds the map from the lists; entries beyond the shorter list are ignored. A key that
    // occurs again is reported and skipped, so the pairs after it are still loaded.
    virtual void OnAfterDeserialize() {
        this->clear();
        const std::size_t count = std::min(m_keys.size(), m_values.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (!this->emplace(m_keys[i], m_values[i]).second)
                engine::EngineLog::Error("SerializableDictionary: duplicate key at index " + std::to_string(i) +
                                         ", entry skipped");
        }
    }

    std::vector<TKey> m_keys;
    std::vector<TValue> m_values;
};
