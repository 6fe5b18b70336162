#pragma once

#include <vector>

// The web control page's texts, in Chinese and English, beside the panel's
// catalogue (Texts.h) and in its words. `key` is the name the page looks a
// text up by (a lowerCamelCase JavaScript name); "%1" and "%2" stand for
// what the page fills in. The server hands them to the page as
// GET /api/v1/texts: {"zh": {key: chinese}, "en": {key: english}}.
struct WebText {
    const char* key;
    const char* chinese;
    const char* english;
};

// Every text of the page, one entry per key, grouped as the page shows them.
const std::vector<WebText>& WebPageTexts();
