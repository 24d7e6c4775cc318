/*
 * Parses JSON text into node templates and checks what they build or how they report a fault.
 * Unknown keys, types or fields, wrong shapes and excessive nesting are caught while parsing;
 * wrong field values and references that lead nowhere come out when the template is instantiated.
 * Panel registers its fields by name so that the JSON can set them. The fixture parses each text
 * under one fixed file name, which the error messages then carry.
 */
#include <gtest/gtest.h>

#include "engine/core/ClassInfo.h"
#include "engine/core/EngineLog.h"
#include "engine/resources/NodeTemplate.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "support/HeadlessFixture.h"

using namespace engine;

namespace {

class Panel : public Component {
public:
    std::string m_strTitle;
    int m_nCount = 0;
    float m_fSpeed = 0;
    bool m_bFlag = false;
    Color m_color;
    Ref<Node> m_body;
    Ref<Panel> m_other;
    bool m_bSawBodyInCreate = false;
    // Records the state at the moment of the call; looking at m_body after Instantiate could not
    // tell whether it was set before or after OnCreate.
    void OnCreate() override { m_bSawBodyInCreate = static_cast<bool>(m_body); }
};
TILVANA_REGISTER_CLASS(Panel, void, [](ClassBuilder<Panel>& c) {
    c.Field("m_strTitle", &Panel::m_strTitle)
        .Field("m_nCount", &Panel::m_nCount)
        .Field("m_fSpeed", &Panel::m_fSpeed)
        .Field("m_bFlag", &Panel::m_bFlag)
        .Field("m_color", &Panel::m_color)
        .Field("m_body", &Panel::m_body)
        .Field("m_other", &Panel::m_other);
});

class NodeTemplateTest : public testsupport::HeadlessFixture {
protected:
    std::shared_ptr<const NodeTemplate> Parse(const std::string& text, std::string& error) {
        return NodeTemplate::Parse(text, "UIPrefabs/Test.json", error);
    }
};

// The texts starting with @ are paths to nodes below the one that carries the Panel, here the
// root. Body is inactive, so Inner below it also covers a delayed OnCreate.
const char* GOOD = R"({
  "name": "Dlg",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -40]},
  "components": [{"type": "Panel", "m_strTitle": "Hello", "m_nCount": 3, "m_fSpeed": 1.5,
                  "m_bFlag": true, "m_color": "#FF000080", "m_body": "@Body", "m_other": "@Body/Inner"}],
  "children": [
    {"name": "Body", "active": false, "scale": [2, 2],
     "children": [{"name": "Inner", "components": [{"type": "Panel", "m_strTitle": "inner"}]}]}
  ]
})";

}  // namespace

TEST_F(NodeTemplateTest, BuildsNodesFieldsAndReferences) {
    std::string error;
    auto tmpl = Parse(GOOD, error);
    ASSERT_TRUE(tmpl) << error;
    Node* root = tmpl->Instantiate(nullptr, error);
    ASSERT_NE(root, nullptr) << error;
    auto* panel = root->GetComponent<Panel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_strTitle, "Hello");
    EXPECT_EQ(panel->m_nCount, 3);
    EXPECT_FLOAT_EQ(panel->m_fSpeed, 1.5f);
    EXPECT_TRUE(panel->m_bFlag);
    // The last two digits of #FF000080 are alpha: hex 80 is 128, so 128 / 255.
    EXPECT_NEAR(panel->m_color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(panel->m_body.Get(), root->Find("Body"));
    // The path names a node, but the field is a Ref<Panel>, so it resolves to the Panel on that
    // node.
    EXPECT_EQ(panel->m_other.Get(), root->Find("Body/Inner")->GetComponent<Panel>());
    EXPECT_TRUE(panel->m_bSawBodyInCreate);  // fields are set before OnCreate
    EXPECT_FALSE(root->Find("Body")->IsActiveSelf());
    EXPECT_FALSE(root->Find("Body/Inner")->GetComponent<Panel>()->IsCreated());  // inactive: deferred
    ASSERT_NE(root->GetRect(), nullptr);
    EXPECT_EQ(root->GetRect()->GetSizeDelta(), (Vec2{-20, -40}));
    // The text gives two numbers, and z stays 1.
    EXPECT_EQ(root->Find("Body")->GetLocalScale(), (Vec3{2, 2, 1}));
    // The same template builds an independent second copy.
    Node* second = tmpl->Instantiate(nullptr, error);
    ASSERT_NE(second, nullptr);
    // Each copy must point at its own Body, not at the one in the first copy.
    EXPECT_EQ(second->GetComponent<Panel>()->m_body.Get(), second->Find("Body"));
}

TEST_F(NodeTemplateTest, FirstErrorNamesFilePathAndReason) {
    struct Case {
        const char* json;
        const char* expected;  // fragment of the error
    };
    // A path runs by name from the root to the faulty node, as in A/B. A child without a usable
    // name, like the one named 5, is reported under its parent's path, and <root> stands where no
    // root node could be read.
    const Case cases[] = {
        {R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]})",
         "UIPrefabs/Test.json: A/B: unknown component type \"Nope\""},
        {R"({"name": "A", "components": [{"type": "Panel", "m_missing": 1}]})",
         "A: component \"Panel\" has no field \"m_missing\""},
        {R"({"name": "A", "rect": {"pivot": [0.5]}})", "A: rect \"pivot\" must be 2 numbers"},
        {R"({"name": "A", "activ": true})", "A: unknown key \"activ\""},
        {R"({"name": "A", "children": {}})", "A: \"children\" must be an array"},
        {R"({"name": "A", "components": [{"m_strTitle": "x"}]})", "A: every component needs a \"type\" text"},
        {R"({"name": "A", "children": [{"name": 5}]})", "A: \"name\" must be a text"},
        {R"({"name": "A",)", "<root>: not valid JSON"},
        {R"([1, 2])", "<root>: a node must be an object"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.json, error)) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "json: " << c.json << "\nerror: " << error;
    }
}

TEST_F(NodeTemplateTest, BadFieldValueOrMissingReferenceYieldsNoneAndLeavesNothing) {
    // All four parse and then fail in Instantiate. In the third, node B exists but carries no
    // Panel, so it cannot fill a Ref<Panel>.
    const char* cases[] = {
        R"({"name": "A", "components": [{"type": "Panel", "m_nCount": "three"}]})",
        R"({"name": "A", "components": [{"type": "Panel", "m_body": "@Nowhere"}]})",
        R"({"name": "A", "components": [{"type": "Panel", "m_other": "@B"}], "children": [{"name": "B"}]})",
        R"({"name": "A", "components": [{"type": "Panel", "m_color": "#12"}]})",
    };
    for (const char* json : cases) {
        std::string error;
        auto tmpl = Parse(json, error);
        ASSERT_TRUE(tmpl) << error;
        Node* made = tmpl->Instantiate(nullptr, error);
        EXPECT_EQ(made, nullptr) << json;
        EXPECT_NE(error.find("UIPrefabs/Test.json: A: Panel."), std::string::npos) << error;
    }
    // Nodes destroyed by a failed build may stay until the end of the frame, so the count is taken
    // after a step.
    Step();
    EXPECT_EQ(GetScene().GetRoot()->GetChildCount(), 0);
}

namespace {

// A chain of `depth` nodes, each the one child of the one before; the last has a component of an
// unknown type when `faultAtBottom`.
std::string Chain(int depth, bool faultAtBottom) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "{\"name\": \"n" + std::to_string(i) + "\"";
        if (i + 1 < depth) text += ", \"children\": [";
    }
    if (faultAtBottom) text += ", \"components\": [{\"type\": \"Nope\"}]";
    // Closes from the innermost node outwards. The root object has no children array around it, so
    // the last round adds no bracket.
    for (int i = 0; i < depth; ++i) {
        text += "}";
        if (i + 1 < depth) text += "]";
    }
    return text;
}

}  // namespace

// Nesting within the limit builds (and names a deep fault by its whole path); deeper text is
// refused before it is built, however deep, with one clear reason.
TEST_F(NodeTemplateTest, NestingIsLimitedWithAClearError) {
    std::string error;
    // 128 nodes take 255 levels: the "children" array and the object of each node below the root.
    auto deepest = Parse(Chain(128, false), error);
    ASSERT_TRUE(deepest) << error;
    Node* root = deepest->Instantiate(nullptr, error);
    ASSERT_NE(root, nullptr) << error;
    std::string path;
    // Find starts below n0, so this path begins with n1, whereas the path in an error message
    // begins with the root's own name.
    for (int i = 1; i < 128; ++i) path += (i > 1 ? "/n" : "n") + std::to_string(i);
    EXPECT_NE(root->Find(path), nullptr);

    // The nodes take 1 + 99 * 2 = 199 levels and the component 2 more. That is within the limit,
    // so the unknown type is reported and not the depth.
    ASSERT_FALSE(Parse(Chain(100, true), error));
    std::string fullPath = "n0";
    for (int i = 1; i < 100; ++i) fullPath += "/n" + std::to_string(i);
    EXPECT_NE(error.find(": " + fullPath + ": unknown component type \"Nope\""), std::string::npos) << error;

    struct Case {
        const char* what;
        std::string text;
    };
    // 129 nodes take 1 + 128 * 2 = 257 levels, the shortest chain past 256. The unclosed objects
    // are broken JSON as well, but the depth is what gets reported.
    const Case cases[] = {
        {"129 nodes", Chain(129, false)},
        {"20,000 nodes", Chain(20000, false)},
        {"100,000 arrays", std::string(100000, '[') + std::string(100000, ']')},
        {"100,000 unclosed objects",
         [] {
             std::string t;
             for (int i = 0; i < 100000; ++i) t += "{\"a\":";
             return t;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        error.clear();
        EXPECT_FALSE(Parse(c.text, error));
        EXPECT_NE(error.find("UIPrefabs/Test.json: <root>: not valid JSON: nested deeper than 256 levels"),
                  std::string::npos)
            << error.substr(0, 200);
    }
}
