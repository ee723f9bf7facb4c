#include "rf/touchstone_text_check.h"

namespace korvex {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool equalsNoCase(std::string_view token, std::string_view word) {
    if (token.size() != word.size()) return false;
    for (std::size_t i = 0; i < token.size(); ++i)
        if ((token[i] | 0x20) != word[i]) return false;
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number grammar of the readers, checked without converting: a big file is scanned at
// memory speed before the reader converts it.
bool isNumber(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i < t.size() && !isDigit(t[i]) && t[i] != '.') {
        const std::string_view word = t.substr(i);
        return equalsNoCase(word, "nan") || equalsNoCase(word, "inf") || equalsNoCase(word, "infinity");
    }
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < t.size() && isDigit(t[i])) ++i;
        if (i == start) return false;
    }
    return i == t.size();
}

std::string quoted(std::string_view word) {
    constexpr std::size_t kLongest = 24;
    std::string q = "\"" + std::string(word.substr(0, kLongest));
    if (word.size() > kLongest) q += "...";
    return q + "\"";
}

}  // namespace

std::optional<std::string> whyNotTouchstoneText(std::string_view text) {
    std::size_t numbers = 0;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() == '!' || line.front() == '#' || line.front() == '[') continue;
        line = line.substr(0, line.find('!'));
        while (!line.empty()) {
            while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
            std::size_t end = 0;
            while (end < line.size() && !isBlank(line[end])) ++end;
            if (end == 0) break;
            const std::string_view token = line.substr(0, end);
            if (!isNumber(token))
                return "line " + std::to_string(lineNo) + " holds " + quoted(token) +
                       " where a number belongs";
            ++numbers;
            line.remove_prefix(end);
        }
    }
    if (numbers < 3) return std::string("it holds no S-parameter data");
    return std::nullopt;
}

}  // namespace korvex
