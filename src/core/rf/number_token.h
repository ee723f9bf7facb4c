#pragma once

#include <charconv>
#include <cstddef>
#include <limits>
#include <string_view>

namespace korvex {

// How every data reader reads one number: decimal forms with an optional sign ("+" too), and the
// words "nan", "inf" and "infinity" in any letter case, so that no instrument's spelling of a
// missing or unbounded value is mistaken for a word. A decimal beyond the range of a double reads
// as an infinity, one too small as zero. The whole of [b, e) must be the number.
inline bool parseNumberToken(const char* b, const char* e, double& v) {
    if (b >= e) return false;
    bool negative = false;
    const char* p = b;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        if (p == e || *p == '+' || *p == '-') return false;
    }
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    const auto isWord = [&](std::string_view w) {
        if (static_cast<std::size_t>(e - p) != w.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (lower(p[i]) != w[i]) return false;
        return true;
    };
    if (isWord("nan")) {
        v = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (isWord("inf") || isWord("infinity")) {
        v = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
    double x = 0;
    const auto r = std::from_chars(p, e, x, std::chars_format::general);
    if (r.ptr != e) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow alike; the exponent's sign tells them apart.
        bool tiny = false;
        for (const char* q = p; q < e; ++q) {
            if (*q == 'e' || *q == 'E') {
                tiny = q + 1 < e && q[1] == '-';
                break;
            }
        }
        if (!tiny) {
            // A long mantissa of leading zeros can underflow without a negative exponent, but
            // "0.000…1" with no exponent never overflows: only an exponent can.
            bool hasExponent = false;
            for (const char* q = p; q < e; ++q) hasExponent |= (*q == 'e' || *q == 'E');
            tiny = !hasExponent;
        }
        x = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc()) {
        return false;
    }
    v = negative ? -x : x;
    return true;
}

inline bool parseNumberToken(std::string_view s, double& v) {
    return parseNumberToken(s.data(), s.data() + s.size(), v);
}

}  // namespace korvex
