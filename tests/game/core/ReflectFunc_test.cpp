/*
 * Checks helpers that look up class attributes, bind registered static functions by name, write
 * stack traces and weed out dead callbacks. The small classes at the top are registered at
 * namespace scope, so that the lookups have known attributes and functions to find. The stack
 * tests capture through a recursive function of known depth and compare counts and leading lines,
 * while the text format itself is tested with fixed signatures passed to FormatFrame. The callback
 * test destroys owners step by step and watches which callbacks still count as valid.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/EngineLog.h"
#include "engine/scene/Component.h"
#include "game/core/ReflectFunc.h"
#include "support/ErrorLog.h"

namespace {

// std::getline drops the newline and gives no extra entry for the one that ends the text, so the
// number of lines equals the number of frames.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Recurses so that a known number of our own frames sits above the capture.
[[gnu::noinline]] std::string StackAtDepth(int depth, int skip, int lines) {
    // A depth of 10 makes 11 frames of this function, for depths 10 down to 0, with the capture
    // made in the innermost.
    std::string text = depth <= 0 ? ReflectFunc::GetStackTrace(skip, lines) : StackAtDepth(depth - 1, skip, lines);
    // Leaves something to do after the call, so the compiler cannot turn it into a tail call and
    // lose a frame.
    asm volatile("");
    return text;
}

// Derives from engine::Object, so a callback bound to it can tell when it has been destroyed.
// Plain below has no such base.
struct Owner : engine::Object {
    void On(int) {}
};
struct Plain {
    void On(int) {}
};
void FreeOn(int) {}

// Annotations of test classes: a kind, and one derived from it (which does not count as it).
struct Note {
    std::string strText;
};
// Derived from Note, so that a search which also accepted derived kinds would wrongly find it.
struct LoudNote : Note {};

class NotedBase : public engine::Component {};
class NotedChild : public NotedBase {};
class NotedOwn : public NotedBase {};
class OnlyDerivedNote : public engine::Component {};
// Counts the runs of "Count"; the test compares it before and after a call rather than relying on
// its absolute value.
int g_nStaticCalls = 0;

// "Nothing" is registered with a null function: the name is found but there is nothing to bind, a
// different failure from an unknown name.
TILVANA_REGISTER_CLASS(NotedBase, void, [](engine::ClassBuilder<NotedBase>& c) {
    c.Attribute(Note{"base"})
        .Static("Count", [](const engine::MethodArgs&) { ++g_nStaticCalls; })
        .Static("Nothing", nullptr);
});
// Sets no attribute of its own, so a Note can reach it only through its base.
TILVANA_REGISTER_CLASS(NotedChild, NotedBase, [](engine::ClassBuilder<NotedChild>&) {});
TILVANA_REGISTER_CLASS(NotedOwn, NotedBase, [](engine::ClassBuilder<NotedOwn>& c) { c.Attribute(Note{"own"}); });
TILVANA_REGISTER_CLASS(OnlyDerivedNote, void,
                       [](engine::ClassBuilder<OnlyDerivedNote>& c) { c.Attribute(LoudNote{{"loud"}}); });

}  // namespace

TEST(ReflectFunc, GetAttributeFindsTheExactKindOnTheClassOrItsBases) {
    struct Case {
        const engine::ClassInfo* type;
        const char* expected;  // nullptr: none
    };
    const Case cases[] = {
        {engine::ClassRegistry::Of<NotedBase>(), "base"},
        {engine::ClassRegistry::Of<NotedChild>(), "base"},  // inherited
        {engine::ClassRegistry::Of<NotedOwn>(), "own"},     // its own comes first
        {engine::ClassRegistry::Of<OnlyDerivedNote>(), nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const Note* note = ReflectFunc::GetAttribute<Note>(c.type);
        if (!c.expected) {
            // The class itself may be null in this branch, so the failure message must not read
            // its name unchecked.
            EXPECT_EQ(note, nullptr) << (c.type ? c.type->name : "no class");
        } else {
            ASSERT_NE(note, nullptr) << c.type->name;
            EXPECT_EQ(note->strText, c.expected) << c.type->name;
        }
    }
    // The attribute is there under its own kind, so the null result for Note above comes from the
    // exact match and not from a failed registration.
    ASSERT_NE(ReflectFunc::GetAttribute<LoudNote>(engine::ClassRegistry::Of<OnlyDerivedNote>()), nullptr);
    EXPECT_EQ(ReflectFunc::GetTypeFromAssembly("NotedChild"), engine::ClassRegistry::Of<NotedChild>());
    EXPECT_EQ(ReflectFunc::GetTypeFromAssembly("NoSuchClass"), nullptr);
}

TEST(ReflectFunc, CreateDelegateBindsARegisteredStaticFunctionOrSaysWhyNot) {
    struct Case {
        const char* name;
        bool bFound;
        const char* error;  // the one error line, or nullptr
    };
    // The name is split at the dot into class and function. "Count" has no dot, so the class part
    // is empty and its error ends right after the equals sign.
    const Case cases[] = {
        {"NotedBase.Count", true, nullptr},
        {"NoSuchClass.Count", false, "CreateDelegate fail: strClassName=NoSuchClass"},
        {"Count", false, "CreateDelegate fail: strClassName="},
        {"NotedBase.Missing", false, "CreateDelegate fail when GetMethod:NotedBase.Missing"},
        {"NotedBase.Nothing", false, "CreateDelegate fail when CreateDelegate: NotedBase.Nothing"},
    };
    for (const Case& c : cases) {
        // A new log for each case, so the comparison covers the errors of this call alone.
        testsupport::ErrorLog log;
        engine::ClassRegistry::StaticFunction fn = ReflectFunc::CreateDelegate(c.name);
        EXPECT_EQ(static_cast<bool>(fn), c.bFound) << c.name;
        if (c.error) EXPECT_EQ(log.Texts(), std::vector<std::string>{c.error}) << c.name;
        else EXPECT_TRUE(log.Texts().empty()) << c.name;
        if (fn) {
            const int before = g_nStaticCalls;
            fn({});
            EXPECT_EQ(g_nStaticCalls, before + 1);
        }
    }
}

TEST(ReflectFunc, StackTraceLinesFollowTheLineFormat) {
    std::string text = StackAtDepth(10, 0, 0);
    std::vector<std::string> lines = SplitLines(text);
    // 11 frames of StackAtDepth plus GetStackTrace itself make 12; whatever called the test comes
    // on top.
    ASSERT_GE(lines.size(), 12u) << text;
    EXPECT_EQ(text.back(), '\n');
    // A return type that may be empty, a space, class and function parted by a colon, then the
    // file and line in brackets at the end.
    std::regex format(R"(^\S* .*:.*\(at .*:\d+\)$)");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, format)) << line;
    // The first frame is the capture itself, then the code that asked for it.
    EXPECT_EQ(lines[0].rfind(" ReflectFunc:GetStackTrace", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("ReflectFunc.cpp:"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("StackAtDepth(int, int, int)(at "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("ReflectFunc_test.cpp:"), std::string::npos) << lines[1];
}

TEST(ReflectFunc, StackTraceDepthAndSkip) {
    std::vector<std::string> all = SplitLines(StackAtDepth(10, 0, 0));
    ASSERT_GE(all.size(), 12u);

    // The limit counts from the innermost frame, so the capture is the first of the three.
    std::vector<std::string> three = SplitLines(StackAtDepth(10, 0, 3));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_NE(three[0].find("GetStackTrace"), std::string::npos);

    // A depth beyond the stack, or none, gives every frame.
    EXPECT_EQ(SplitLines(StackAtDepth(10, 0, 100000)).size(), all.size());
    EXPECT_EQ(SplitLines(StackAtDepth(10, 0, -1)).size(), all.size());

    // Skipping one frame starts at the caller.
    std::vector<std::string> skipped = SplitLines(StackAtDepth(10, 1, 0));
    ASSERT_FALSE(skipped.empty());
    EXPECT_NE(skipped[0].find("StackAtDepth"), std::string::npos) << skipped[0];
    // Skipping one frame removes exactly that line and leaves the rest of the stack complete.
    EXPECT_EQ(skipped.size() + 1, all.size());
}

TEST(ReflectFunc, FormatFrameSplitsSignatures) {
    struct Case {
        const char* signature;
        const char* file;
        int line;
        // The layout is return type, space, class, colon, function with arguments, then the place.
        // Only the "::" before the function name becomes a colon: "ns::Run" turns into "ns:Run",
        // while the "::" within arguments and outer scopes stay.
        const char* expected;
    };
    // Operators are listed because their names contain brackets or spaces that must not be taken
    // for the start of the arguments, a template list or a return type. The last case has a tag
    // that is never closed, and it is kept as it is.
    const Case cases[] = {
        {"LogMgr::HandleLog(std::string const&, int)", "/src/LogMgr.cpp", 12,
         " LogMgr:HandleLog(std::string const&, int)(at /src/LogMgr.cpp:12)\n"},
        {"engine::EngineLog::Dispatch(engine::LogType, std::basic_string_view<char, std::char_traits<char> >)", "a.cpp",
         3,
         " engine::EngineLog:Dispatch(engine::LogType, std::basic_string_view<char, std::char_traits<char> >)"
         "(at a.cpp:3)\n"},
        // A template function shows its return type; the short name of it is kept.
        {"std::vector<int, std::allocator<int> > ns::Make<int>(int)", "b.cpp", 7,
         "vector<int, std::allocator<int> > ns:Make<int>(int)(at b.cpp:7)\n"},
        {"void ns::Run<A>()", "c.cpp", 1, "void ns:Run<A>()(at c.cpp:1)\n"},
        // Backslashes in the file name become slashes.
        {"Foo::Bar() const", "C:\\game\\Foo.cpp", 40, " Foo:Bar() const(at C:/game/Foo.cpp:40)\n"},
        // No file information: empty file text and line 0.
        {"main", "", 0, " :main(at :0)\n"},
        {"(anonymous namespace)::Helper(int)", "d.cpp", 2, " (anonymous namespace):Helper(int)(at d.cpp:2)\n"},
        {"Foo::operator()(int) const", "e.cpp", 5, " Foo:operator()(int) const(at e.cpp:5)\n"},
        {"Foo::operator<(Foo const&) const", "e.cpp", 6, " Foo:operator<(Foo const&) const(at e.cpp:6)\n"},
        {"Foo::operator bool() const", "e.cpp", 8, " Foo:operator bool() const(at e.cpp:8)\n"},
        {"Run()::{lambda()#1}::operator()() const", "f.cpp", 9,
         " Run()::{lambda()#1}:operator()() const(at f.cpp:9)\n"},
        // The compiler's ABI tags are left out of names and return types.
        {"Foo::Name[abi:cxx11]() const", "g.cpp", 3, " Foo:Name() const(at g.cpp:3)\n"},
        {"std::__cxx11::basic_string<char> ns::Text[abi:cxx11](int)", "g.cpp", 4,
         "basic_string<char> ns:Text(int)(at g.cpp:4)\n"},
        {"ns::Reader::Read[abi:cxx11](std::string const&)::{lambda()#1}::operator()() const", "g.cpp", 5,
         " ns::Reader::Read(std::string const&)::{lambda()#1}:operator()() const(at g.cpp:5)\n"},
        {"Foo::Broken[abi:cxx11", "g.cpp", 6, " Foo:Broken[abi:cxx11(at g.cpp:6)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReflectFunc::FormatFrame(c.signature, c.file, c.line), c.expected) << c.signature;
    }
}

TEST(ReflectFunc, FrameMarkerNamesTheFrameAsStackLinesDo) {
    std::string marker = ReflectFunc::FrameMarker(engine::EngineLog::DISPATCH_MARKER);
    // The marker ends with the opening bracket. Without it, "Dispatch" would also match the frame
    // of DispatchLater tested below.
    EXPECT_EQ(marker, "engine::EngineLog:Dispatch(");
    std::string line = ReflectFunc::FormatFrame("engine::EngineLog::Dispatch(engine::LogType)", "x.cpp", 1);
    EXPECT_NE(line.find(marker), std::string::npos);
    std::string other = ReflectFunc::FormatFrame("engine::EngineLog::DispatchLater(int)", "x.cpp", 1);
    EXPECT_EQ(other.find(marker), std::string::npos);
}

TEST(ReflectFunc, DelegateValidity) {
    auto* owner = new Owner();
    Plain plain;
    engine::Callback<int> bound(owner, &Owner::On);
    engine::Callback<int> plainBound(&plain, &Plain::On);
    engine::Callback<int> free(&FreeOn);
    EXPECT_TRUE(ReflectFunc::IsDelegateEmpty(engine::Callback<int>()));
    EXPECT_FALSE(ReflectFunc::IsDelegateEmpty(bound));
    EXPECT_FALSE(ReflectFunc::IsDelegateEmpty(plainBound));
    EXPECT_FALSE(ReflectFunc::IsDelegateEmpty(free));

    auto* middle = new Owner();
    std::vector<engine::Callback<int>> combined{free, engine::Callback<int>(middle, &Owner::On), bound};
    engine::Object::Destroy(middle);
    // The callback counts as empty straight after Destroy, before any flush.
    EXPECT_TRUE(ReflectFunc::IsDelegateEmpty(combined[1]));
    std::vector<engine::Callback<int>> kept = ReflectFunc::ClearInvalidDelegate(combined);
    ASSERT_EQ(kept.size(), 2u);
    // The survivors keep their order: the middle entry drops out and the free function still comes
    // before bound.
    EXPECT_EQ(kept[0], free);
    EXPECT_EQ(kept[1], bound);

    engine::Object::Destroy(owner);
    engine::Object::FlushDestroyed();
    // After the flush the callback must still answer, although its owner has been destroyed.
    EXPECT_TRUE(ReflectFunc::IsDelegateEmpty(bound));
    EXPECT_TRUE(ReflectFunc::ClearInvalidDelegate(std::vector<engine::Callback<int>>{bound}).empty());
}
