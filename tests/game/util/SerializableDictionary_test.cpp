/*
 * Checks how a dictionary passes its content through two parallel lists, m_keys and m_values,
 * around serialization. OnBeforeSerialize fills the lists from the map, and OnAfterDeserialize
 * rebuilds the map from them, pairing entries by index. The tests cover a round trip, lists of
 * unequal length and a repeated key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "game/util/SerializableDictionary.h"

using Dict = SerializableDictionary<std::string, int>;

TEST(SerializableDictionary, RoundTripThroughTheLists) {
    Dict dict;
    dict["b"] = 2;
    dict["a"] = 1;
    dict["c"] = 3;
    // Leftovers in the lists must be overwritten, not appended to. The result comes out in key
    // order, although "b" was inserted first.
    dict.m_keys = {"stale"};
    dict.m_values = {99, 98};
    dict.OnBeforeSerialize();
    EXPECT_EQ(dict.m_keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(dict.m_values, (std::vector<int>{1, 2, 3}));

    Dict loaded;
    loaded["old"] = 7;  // replaced, not merged
    loaded.m_keys = dict.m_keys;
    loaded.m_values = dict.m_values;
    loaded.OnAfterDeserialize();
    using Map = std::map<std::string, int>;
    EXPECT_EQ(static_cast<const Map&>(loaded), static_cast<const Map&>(dict));
}

TEST(SerializableDictionary, LoadIgnoresExtraEntriesOfTheLongerList) {
    Dict dict;
    dict.m_keys = {"a", "b", "c"};
    dict.m_values = {1, 2};
    dict.OnAfterDeserialize();
    EXPECT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict.count("c"), 0u);

    dict.m_keys = {"x"};
    dict.m_values = {5, 6, 7};
    dict.OnAfterDeserialize();
    ASSERT_EQ(dict.size(), 1u);
    EXPECT_EQ(dict.at("x"), 5);
}

TEST(SerializableDictionary, DuplicateKeyIsReportedAndTheRestStillLoads) {
    std::vector<std::string> errors;
    engine::EngineLog::SetEchoToStderr(false);
    int id = engine::EngineLog::Subscribe([&](const std::string& text, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Error) errors.push_back(text);
    });
    Dict dict;
    dict.m_keys = {"a", "b", "a", "c"};
    dict.m_values = {1, 2, 3, 4};
    dict.OnAfterDeserialize();
    engine::EngineLog::Unsubscribe(id);
    engine::EngineLog::SetEchoToStderr(true);

    ASSERT_EQ(errors.size(), 1u);
    // Index 2 is the second "a". The first one keeps its value 1, and loading goes on to "c" with
    // 4.
    EXPECT_NE(errors[0].find("index 2"), std::string::npos) << errors[0];
    EXPECT_EQ(dict.at("a"), 1);
    EXPECT_EQ(dict.at("b"), 2);
    EXPECT_EQ(dict.at("c"), 4);
}
