/*
 * Checks whether the number of values in a Touchstone text fills whole records of a given port
 * count. When it does not, it searches 1 to 6 ports for one whose records do. forEachDataToken
 * reads the text twice: once only to count tokens, then, if values are left over, again to parse
 * each into a double. Only the first value of each candidate record, its frequency, is tested.
 */
#include "chart/snp_record_check.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace korvex {

namespace {

bool isBlank(char c) {
    // A comma counts as a blank, so values separated by commas split into tokens the same way.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == ',';
}

// Calls onToken(token) for every token of the data lines.
template <class F>
void forEachDataToken(std::string_view text, F&& onToken) {
    std::size_t start = 0;
    // The test is `<=` so a last line without a newline is still read. A text ending in '\n' adds
    // one empty line, which gives no tokens.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (const auto bang = line.find('!'); bang != std::string_view::npos) line = line.substr(0, bang);
        std::size_t i = 0;
        while (i < line.size() && isBlank(line[i])) ++i;
        // A line whose first non-blank character is '#' or '[' is skipped whole.
        if (i < line.size() && line[i] != '#' && line[i] != '[') {
            while (i < line.size()) {
                while (i < line.size() && isBlank(line[i])) ++i;
                const std::size_t b = i;
                while (i < line.size() && !isBlank(line[i])) ++i;
                if (i > b) onToken(line.substr(b, i - b));
            }
        }
        start = end + 1;
    }
}

double valueOf(std::string_view token) {
    // from_chars rejects a leading '+', so it is stripped first. A token that does not parse to
    // its end becomes NaN and fails the frequency test.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size())
        return std::numeric_limits<double>::quiet_NaN();
    return v;
}

}  // namespace

SnpRecordCheck checkSnpRecords(std::string_view text, int ports) {
    SnpRecordCheck out;
    // A record holds one frequency and n² complex values. For example, 2 ports give 9 values. The
    // 64-bit product cannot overflow for an int n.
    const auto recordSize = [](int n) { return std::uint64_t{1} + 2 * std::uint64_t(n) * std::uint64_t(n); };
    std::uint64_t count = 0;
    forEachDataToken(text, [&](std::string_view) { ++count; });
    // The count is taken before this check, but with fewer than 1 port the result stays empty.
    if (ports < 1) return out;
    // For example, 12 values read as 2-port records leave 12 % 9 = 3 over.
    out.leftover = count % recordSize(ports);
    if (out.leftover == 0) return out;

    // Only the first value of each record matters, and every record size is odd: keep them all once.
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count));
    forEachDataToken(text, [&](std::string_view t) { values.push_back(valueOf(t)); });
    for (int n = 1; n <= 6; ++n) {
        const std::uint64_t size = recordSize(n);
        // Counting up from n = 1 and stopping at the first match gives the smallest port count.
        // For 12 values, n = 1 (records of 3) fits and tests the values at 0, 3, 6 and 9.
        if (count < size || count % size != 0) continue;
        bool rising = true;
        double previous = -std::numeric_limits<double>::infinity();
        for (std::uint64_t r = 0; r < count && rising; r += size) {
            const double f = values[static_cast<std::size_t>(r)];
            // Each frequency must be finite and non-negative, and no smaller than the one before;
            // equal frequencies pass.
            rising = std::isfinite(f) && f >= 0 && f >= previous;
            previous = f;
        }
        if (rising) {
            out.dataPorts = n;
            break;
        }
    }
    return out;
}

}  // namespace korvex
