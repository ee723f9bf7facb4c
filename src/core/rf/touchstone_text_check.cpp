#include "rf/touchstone_text_check.h"

#include <charconv>

namespace korvex {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool isNumber(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Out-of-range values are still numbers; the readers decide what to make of them.
    return !token.empty() && end == token.data() + token.size() &&
           (ec == std::errc() || ec == std::errc::result_out_of_range);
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
