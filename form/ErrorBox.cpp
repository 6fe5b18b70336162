/*
 * Shapes the error box's title from the program's path and its text from an exception's message,
 * keeping no state between calls.
 */
#include "ErrorBox.h"

#include <cctype>

std::string ErrorBoxTitle(const std::string& executablePath) {
    const size_t slash = executablePath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot at index 0 is kept: ".tool" stays whole and does not become an empty title.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

std::string ErrorBoxText(const std::string& message) {
    if (message.empty() || message.back() == '.') return message;
    return message + '.';
}
