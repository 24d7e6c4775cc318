// The configuration page reader: PopShareCondition::ApplyServerConfig on any page text, held
// against a model of the page (the block between the markers, the entries inside it) built on
// BaseCode::FindTextBetweenStartEnd, whose results are checked on their own as well.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "game/app/AppConst.h"
#include "game/platform/PopShareCondition.h"
#include "game/util/BaseCode.h"

namespace {

// The found text must sit right after the first `start`, be followed by `end`, and hold no `end`.
void CheckBetween(const std::string& full, std::string_view start, std::string_view end, const std::string& found,
                  const std::string& page) {
    // An empty result can mean a missing marker or nothing between the markers, so there is no
    // position to check.
    if (found.empty()) return;
    std::size_t i = full.find(start);
    if (i == std::string::npos) fuzzsupport::Fail("text found without \"" + std::string(start) + "\"", {page});
    std::size_t from = i + start.size();
    // `start` was found, so `from` is at most the length of `full` and compare does not throw. A
    // match here also keeps the position used by the next check within the text.
    if (full.compare(from, found.size(), found) != 0)
        fuzzsupport::Fail("text not right after \"" + std::string(start) + "\"", {page});
    if (full.compare(from + found.size(), end.size(), end) != 0)
        fuzzsupport::Fail("text not followed by \"" + std::string(end) + "\"", {page});
    if (found.find(end) != std::string::npos)
        fuzzsupport::Fail("text runs past the first \"" + std::string(end) + "\"", {page});
}

// Reads true or false in any letter case with white space around it: " TRUE\n" is true, while
// "yes" or a blank text gives no value.
std::optional<bool> ModelBool(std::string text) {
    const char* space = " \t\n\v\f\r";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(space) - first + 1);
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string page(reinterpret_cast<const char*>(data), size);
    // Taken from the lowest bit of the page length, so the same input always starts from the same
    // value.
    const bool bOfficialBefore = (size & 1) != 0;  // both starting values, so "left unchanged" is seen

    std::string block =
        BaseCode::FindTextBetweenStartEnd(page, PopShareCondition::CONFIG_BEGIN, PopShareCondition::CONFIG_END);
    CheckBetween(page, PopShareCondition::CONFIG_BEGIN, PopShareCondition::CONFIG_END, block, page);
    // Review mode is expected to stay on unless the block holds a readable false; a missing or
    // garbled entry keeps it on.
    bool bExpectReview = true;
    bool bExpectOfficial = bOfficialBefore;
    if (!block.empty()) {
        std::string review = BaseCode::FindTextBetweenStartEnd(block, PopShareCondition::ENTRY_IN_REVIEW, "}");
        std::string official = BaseCode::FindTextBetweenStartEnd(block, PopShareCondition::ENTRY_OFFICIAL_URL, "}");
        CheckBetween(block, PopShareCondition::ENTRY_IN_REVIEW, "}", review, page);
        CheckBetween(block, PopShareCondition::ENTRY_OFFICIAL_URL, "}", official, page);
        if (ModelBool(review) == std::optional<bool>(false)) bExpectReview = false;
        // An empty entry leaves the flag at its starting value, but one that holds unreadable text
        // such as "maybe" sets it to false.
        if (!official.empty()) bExpectOfficial = ModelBool(official).value_or(false);
    }

    // A new object for each input, with a fixed time, so that nothing carries over and the outcome
    // rests on the page alone.
    PopShareCondition condition([] { return LocalDateTime::MinValue(); });
    // This flag is static and still holds the previous input's result, so it must be set before
    // the page is applied.
    AppConst::IsUseOfficialUrl = bOfficialBefore;
    bool bApplied = condition.ApplyServerConfig(page);
    // The call must report true exactly when the block is not empty, so equal values here are the
    // mismatch.
    if (bApplied == block.empty()) fuzzsupport::Fail("ApplyServerConfig's result does not match the block", {page});
    if (condition.IsInReview() != bExpectReview) fuzzsupport::Fail("review mode settled wrongly", {page});
    if (AppConst::IsUseOfficialUrl != bExpectOfficial) fuzzsupport::Fail("official address flag set wrongly", {page});
    return 0;
}
