#include "rf/number_text.h"
#include "rf/number_write.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace korvex {

namespace {

std::string infText(double x) {
    return x < 0 ? "-Infinity" : "Infinity";
}

// True when |x| * 10^digits lies exactly halfway between two integers.
bool isExactTie(double x, int digits) {
    if (x == 0.0 || !std::isfinite(x)) return false;
    int e = 0;
    const double frac = std::frexp(std::fabs(x), &e);  // |x| = frac * 2^e, frac in [0.5, 1)
    const auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    const int exp2 = e - 53;  // |x| = m * 2^exp2
    // |x| * 10^d = m * 5^d * 2^(exp2 + d); it is a tie when m * 5^d * 2^(exp2 + d + 1) is an odd integer.
    const int t = -(exp2 + digits + 1);
    if (t < 0) return false;
    if (t >= 64) return false;
    const std::uint64_t mask = (t == 0) ? 0 : ((std::uint64_t{1} << t) - 1);
    if ((m & mask) != 0) return false;
    return ((m >> t) & 1u) == 1u;  // 5^d is odd, so only the binary part decides
}

// Adds one unit in the last place of a decimal digit string (sign excluded).
std::string incrementDecimal(std::string s) {
    int i = static_cast<int>(s.size()) - 1;
    while (i >= 0) {
        if (s[i] == '.') {
            --i;
            continue;
        }
        if (s[i] == '9') {
            s[i] = '0';
            --i;
            continue;
        }
        ++s[i];
        return s;
    }
    return "1" + s;
}

}  // namespace

std::string toFixed(double x, int digits) {
    if (std::isnan(x)) return "NaN";
    if (std::fabs(x) >= 1e21) return std::isinf(x) ? infText(x) : toShortString(x);
    if (digits < 0) digits = 0;
    char buf[400];
    if (isExactTie(x, digits)) {
        // The expansion ends in 5 just past the last kept digit: print it exactly, drop the 5, round up.
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, digits + 1);
        std::string s(buf, r.ptr);
        s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        s = incrementDecimal(s);
        return (x < 0 ? "-" : "") + s;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, digits);
    return std::string(buf, r.ptr);
}

char* writeNumber(char* p, double x) {
    const auto put = [&p](const char* t) {
        while (*t) *p++ = *t++;
        return p;
    };
    if (std::isnan(x)) return put("NaN");
    if (std::isinf(x)) return put(x < 0 ? "-Infinity" : "Infinity");
    if (x == 0.0) return put(std::signbit(x) ? "-0.0" : "0.0");
    const double ax = std::fabs(x);
    if (ax >= 1e-6 && ax < 1e21) {
        char* const start = p;
        p = std::to_chars(p, p + 32, x, std::chars_format::fixed).ptr;
        if (!std::memchr(start, '.', static_cast<std::size_t>(p - start))) p = put(".0");
        return p;
    }
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    // to_chars writes "1e-07"; the exponent is written without leading zeros.
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(r.ptr - buf)));
    const char* q = buf;
    if (!e) {
        while (q < r.ptr) *p++ = *q++;
        return p;
    }
    while (q < e + 2) *p++ = *q++;  // mantissa, "e" and the sign
    while (q + 1 < r.ptr && *q == '0') ++q;
    while (q < r.ptr) *p++ = *q++;
    return p;
}

void appendNumber(std::string& out, double x) {
    char buf[40];
    out.append(buf, static_cast<std::size_t>(writeNumber(buf, x) - buf));
}

std::string toShortString(double x) {
    std::string s;
    appendNumber(s, x);
    return s;
}

std::string toIntString(double x) {
    if (std::isnan(x)) return "NaN";
    return toFixed(x, 0);
}

std::string byteSizeText(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (std::uint64_t{1} << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::optional<double> parseDouble(std::string_view s) {
    s = trim(s);
    if (s.empty()) return std::nullopt;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    if (s == "Infinity")
        return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (!(s[0] >= '0' && s[0] <= '9') && s[0] != '.') return std::nullopt;
    if (s[0] == '+' || s[0] == '-') return std::nullopt;
    double v = 0.0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow alike; tell them apart by the exponent.
        const auto e = s.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && s.substr(e + 1).starts_with('-');
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (r.ptr != s.data() + s.size()) return std::nullopt;
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return neg ? -v : v;
}

std::optional<std::int64_t> parseInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    // Parse the magnitude unsigned so that the most negative 64-bit value still reads.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1) return std::nullopt;
    if (magnitude == maxPositive + 1) return INT64_MIN;
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace korvex
