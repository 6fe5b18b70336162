// The web page's texts: the page looks each up by its key and fills in its
// places, in either language.

#include "i18n/WebTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

// The places of a text ("%1", "%2") in order of their numbers; a '%' not
// followed by 1 or 2 counts as place 0, which no text may have.
std::vector<int> Places(const std::string& text) {
    std::vector<int> places;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        const bool numbered = i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2');
        places.push_back(numbered ? text[i + 1] - '0' : 0);
        if (numbered) ++i;
    }
    std::sort(places.begin(), places.end());
    return places;
}

bool IsLowerCamelCase(const std::string& key) {
    if (key.empty() || !std::islower(static_cast<unsigned char>(key[0]))) return false;
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool HasLatinLetter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

TEST(WebTexts, KeysAreUniqueJavaScriptNames) {
    std::set<std::string> seen;
    for (const WebText& text : WebPageTexts()) {
        SCOPED_TRACE(text.key);
        EXPECT_TRUE(IsLowerCamelCase(text.key));
        EXPECT_TRUE(seen.insert(text.key).second) << "listed twice";
    }
    // The page's own names for a channel, which every list and message uses.
    EXPECT_EQ(seen.count("outputN"), 1u);
    EXPECT_EQ(seen.count("inputN"), 1u);
}

TEST(WebTexts, BothLanguagesHaveEveryTextWithTheSamePlaces) {
    for (const WebText& text : WebPageTexts()) {
        SCOPED_TRACE(text.key);
        const std::string chinese = text.chinese;
        const std::string english = text.english;
        EXPECT_FALSE(chinese.empty());
        EXPECT_FALSE(english.empty());
        EXPECT_EQ(Places(chinese), Places(english));
        const std::vector<int> places = Places(english);
        EXPECT_TRUE(std::find(places.begin(), places.end(), 0) == places.end()) << "a '%' that is no place";
        // A Chinese text copied from the English one was never translated.
        if (HasLatinLetter(english)) {
            EXPECT_NE(chinese, english);
        }
    }
}

}  // namespace
