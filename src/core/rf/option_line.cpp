#include "rf/option_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "rf/number_text.h"
#include "rf/number_token.h"

namespace korvex {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::optional<PairFormat> formatWord(std::string_view w) {
    if (w == "RI") return PairFormat::ri;
    if (w == "MA") return PairFormat::ma;
    if (w == "DB") return PairFormat::db;
    return std::nullopt;
}

}  // namespace

std::optional<double> frequencyUnitHz(std::string_view word) {
    std::string up(word);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (up == "HZ") return 1.0;
    if (up == "KHZ") return 1e3;
    if (up == "MHZ") return 1e6;
    if (up == "GHZ") return 1e9;
    return std::nullopt;
}

OptionLine readOptionLine(std::string_view line) {
    line = line.substr(0, line.find('!'));
    if (line.starts_with('#')) line.remove_prefix(1);
    std::string up(line);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    OptionLine out;
    const auto fault = [&](std::string text) {
        if (!out.fault) out.fault = std::move(text);
    };
    const auto quoted = [](std::string_view w) { return "\"" + std::string(w) + "\""; };
    const std::string_view words(up);
    // A repeat that names another value leaves open which one the line means: whichever is taken,
    // other readers take the other. A repeat that agrees says nothing new and is read.
    const auto another = [&](std::string_view written, const char* thing, const std::string& before) {
        fault("the option line's word " + quoted(written) + " names another " + thing + " than " +
              quoted(before));
    };
    // What each kind was first named as, as written, for the refusal of a repeat.
    std::string unitWritten, formatWritten, parameterWritten, referenceWritten;
    bool wantReference = false;
    for (std::size_t i = 0; i < words.size();) {
        while (i < words.size() && isBlank(words[i])) ++i;
        const std::size_t b = i;
        while (i < words.size() && !isBlank(words[i])) ++i;
        if (i == b) break;
        const std::string_view word = words.substr(b, i - b);
        const std::string_view written = line.substr(b, i - b);
        if (wantReference) {
            wantReference = false;
            double z = 0;
            if (!parseNumberToken(word, z)) {
                fault("the option line's \"R\" is followed by " + quoted(written) +
                      ", not a reference impedance");
            } else if (!std::isfinite(z) || z <= 0) {
                fault("the option line's reference " + quoted(written) + " is not an impedance above 0 ohms");
            } else if (!out.reference) {
                out.reference = z;
                out.referenceText = std::string(word);
                referenceWritten = std::string(written);
            } else if (z != *out.reference) {
                another(written, "reference", referenceWritten);
            }
        } else if (word == "R") {
            wantReference = true;
        } else if (const auto hz = frequencyUnitHz(word)) {
            if (!out.hzPerUnit) {
                out.hzPerUnit = hz;
                unitWritten = std::string(written);
            } else if (*hz != *out.hzPerUnit) {
                another(written, "frequency unit", unitWritten);
            }
        } else if (const auto f = formatWord(word)) {
            if (!out.format) {
                out.format = f;
                formatWritten = std::string(written);
            } else if (*f != *out.format) {
                another(written, "value format", formatWritten);
            }
        } else if (word == "S" || word == "Y" || word == "Z" || word == "H" || word == "G") {
            if (!out.parameter) {
                out.parameter = std::string(word);
                parameterWritten = std::string(written);
            } else if (*out.parameter != word) {
                another(written, "parameter", parameterWritten);
            }
        } else {
            fault("the option line's word " + quoted(written) + " cannot be read");
        }
    }
    if (wantReference) fault("the option line's \"R\" gives no reference impedance");
    return out;
}

const char* pairFormatName(PairFormat format) {
    switch (format) {
        case PairFormat::ri:
            return "RI";
        case PairFormat::ma:
            return "MA";
        case PairFormat::db:
            return "DB";
    }
    return "MA";
}

double detail::frequencyInGhzFromText(double value, int shift) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!std::isfinite(value)) return value;
    // The few decimals a file gives: the whole number d of at most 15 digits whose d / 10^j reads
    // back as the value is the text (no two such texts read as one double), and d / 10^(j + shift),
    // one division by an exact power of ten, is that text shifted, correctly rounded.
    for (int j = 1; j + shift <= 22; ++j) {
        const double w = value * kPow10[j];
        if (!(std::fabs(w) < 1e15)) break;
        const double d = std::nearbyint(w);
        if (d / kPow10[j] == value) return d / kPow10[j + shift];
    }
    // Otherwise the shortest text itself, "d.ddde+XX", with its exponent moved and read once.
    char text[64];
    const auto written = std::to_chars(text, text + 40, value, std::chars_format::scientific);
    char* const e = static_cast<char*>(std::memchr(text, 'e', static_cast<std::size_t>(written.ptr - text)));
    if (!e) return value / kPow10[shift];
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), written.ptr, exponent);
    const char* const end = std::to_chars(e + 1, text + sizeof text, exponent - shift).ptr;
    double ghz = 0;
    const auto read = std::from_chars(text, end, ghz);
    return read.ec == std::errc() ? ghz : value / kPow10[shift];
}

namespace {

// Exponents, and zeros that lead or end the digits, beyond this are no frequency any file gives.
constexpr int kMostDigits = 100000;

// A decimal text as written: [sign] digits with at most one point among them [e|E [sign] digits],
// nothing else.
struct DecimalText {
    bool negative = false;
    std::string_view digits;  // the point among them
    int exponent = 0;
};

std::optional<DecimalText> decimalText(const char* b, const char* e) {
    DecimalText d;
    const char* p = b;
    if (p < e && (*p == '-' || *p == '+')) d.negative = *p++ == '-';
    const char* const start = p;
    bool point = false, any = false;
    for (; p < e; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        any = true;
    }
    if (!any) return std::nullopt;
    d.digits = std::string_view(start, static_cast<std::size_t>(p - start));
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        const auto r = std::from_chars(p + (p < e && *p == '+'), e, d.exponent);
        if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
        p = e;
    }
    if (p != e || d.exponent > kMostDigits || d.exponent < -kMostDigits) return std::nullopt;
    return d;
}

}  // namespace

std::optional<WrittenDecimal> writtenDecimal(const char* b, const char* e) {
    const auto text = decimalText(b, e);
    if (!text) return std::nullopt;
    WrittenDecimal d;
    d.negative = text->negative;
    int digits = 0;
    int zeros = 0;  // zeros after the last other digit, not yet in the mantissa
    int afterPoint = 0;
    bool point = false;
    for (const char c : text->digits) {
        if (c == '.') {
            point = true;
            continue;
        }
        if (afterPoint > kMostDigits || zeros > kMostDigits) return std::nullopt;
        afterPoint += point;
        if (c == '0') {
            zeros += digits > 0;
            continue;
        }
        digits += zeros + 1;
        if (digits > 19) return std::nullopt;
        for (; zeros > 0; --zeros) d.mantissa *= 10;
        d.mantissa = d.mantissa * 10 + static_cast<unsigned>(c - '0');
    }
    d.exponent = text->exponent - afterPoint + zeros;
    return d;
}

double frequencyInGhz(const WrittenDecimal& text, double hzPerUnit) {
    const int shift = frequencyUnitShift(hzPerUnit);
    char buf[48];
    char* p = buf;
    if (text.negative) *p++ = '-';
    p = std::to_chars(p, buf + 24, text.mantissa).ptr;
    *p++ = 'e';
    p = std::to_chars(p, buf + sizeof buf, text.exponent - std::max(shift, 0)).ptr;
    double v = 0;
    const auto r = std::from_chars(buf, p, v);
    if (r.ec == std::errc::result_out_of_range) v = text.exponent < 0 ? 0.0 : HUGE_VAL;
    if (text.negative && v > 0) v = -v;
    return shift < 0 ? v * hzPerUnit / 1e9 : v;
}

std::optional<double> frequencyInGhzOfText(std::string_view text, double hzPerUnit) {
    const auto d = decimalText(text.data(), text.data() + text.size());
    if (!d) return std::nullopt;
    std::int64_t seen = 0, whole = 0;  // digits, and those before the point
    std::int64_t first = -1;           // digits before the first one other than 0
    bool point = false;
    for (const char c : d->digits) {
        if (c == '.') {
            point = true;
            continue;
        }
        if (c != '0' && first < 0) first = seen;
        ++seen;
        whole += !point;
    }
    if (first < 0) return d->negative ? -0.0 : 0.0;
    const int shift = std::max(frequencyUnitShift(hzPerUnit), 0);
    // The power of ten of that first digit: it tells a quotient too small for a double from one
    // too large.
    const std::int64_t lead = whole - first - 1 + d->exponent - shift;
    // The digits as written, sign and point included, then the exponent moved by the unit: one
    // reading of the whole decimal, correctly rounded however many digits it has.
    char small[64];
    std::string large;
    char* out = small;
    if (d->digits.size() + 24 > sizeof small) {
        large.resize(d->digits.size() + 24);
        out = large.data();
    }
    char* q = out;
    if (d->negative) *q++ = '-';
    std::memcpy(q, d->digits.data(), d->digits.size());
    q += d->digits.size();
    *q++ = 'e';
    q = std::to_chars(q, q + 22, d->exponent - shift).ptr;
    double v = 0;
    const auto r = std::from_chars(out, q, v);
    if (r.ec == std::errc::result_out_of_range)
        v = (d->negative ? -1.0 : 1.0) * (lead < 0 ? 0.0 : HUGE_VAL);
    else if (r.ec != std::errc())
        return std::nullopt;
    return frequencyUnitShift(hzPerUnit) < 0 ? v * hzPerUnit / 1e9 : v;
}

double frequencyInGhz(std::string_view text, double value, double hzPerUnit) {
    text = trim(text);
    if (text.size() >= 16)
        if (const auto ghz = frequencyInGhzOfText(text, hzPerUnit)) return *ghz;
    return frequencyInGhz(value, hzPerUnit);
}

}  // namespace korvex
