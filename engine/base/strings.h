// Small text helpers shared across the engine (ASCII rules: names, keys, endpoints).
#pragma once

#include <cctype>
#include <string>

namespace vfs {

// Without leading and trailing blanks, tabs, line breaks, form feeds and vertical tabs.
inline std::string trim(const std::string& s) {
    const char* space = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(space);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

inline std::string toLower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Equal without regard to ASCII case.
inline bool equalFold(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace vfs
