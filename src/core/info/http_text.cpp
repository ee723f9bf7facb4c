/*
 * Decodes an HTTP body to UTF-8. The Content-Type is split into media type and charset, the
 * charset is mapped to one of three decodings, and the body is then checked or converted.
 */
#include "info/http_text.h"

#include <array>

#include "info/text_util.h"
#include "rf/number_text.h"
#include "rf/text_bytes.h"

namespace korvex {

namespace {

enum class Charset { utf8, latin1, ascii };

struct MediaType {
    std::string type;     // lower case, e.g. "application/json"
    std::string charset;  // lower case, empty when not named
};

// For `text/plain; Charset="UTF-8"` this gives type "text/plain" and charset "utf-8": each
// parameter runs to the next ';', and quotes around the value are stripped.
MediaType parseMediaType(std::string_view header) {
    MediaType mt;
    std::size_t pos = header.find(';');
    mt.type = asciiLower(trim(header.substr(0, pos)));
    while (pos != std::string_view::npos) {
        const std::size_t next = header.find(';', pos + 1);
        const std::string_view param =
            header.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1);
        pos = next;
        const std::size_t eq = param.find('=');
        if (eq == std::string_view::npos) continue;
        if (asciiLower(trim(param.substr(0, eq))) != "charset") continue;
        std::string_view value = trim(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        mt.charset = asciiLower(trim(value));
        break;
    }
    return mt;
}

Charset charsetOf(const MediaType& mt) {
    static constexpr std::array<std::string_view, 2> utf8Names{"utf-8", "utf8"};
    static constexpr std::array<std::string_view, 4> asciiNames{"us-ascii", "ascii", "iso646-us", "csascii"};
    // With no charset, only JSON defaults to UTF-8; every other type is read as ISO-8859-1.
    if (mt.charset.empty()) return mt.type == "application/json" ? Charset::utf8 : Charset::latin1;
    for (auto n : utf8Names)
        if (mt.charset == n) return Charset::utf8;
    for (auto n : asciiNames)
        if (mt.charset == n) return Charset::ascii;
    // ISO-8859-1 under any of its names, and every charset not known here.
    return Charset::latin1;
}

}  // namespace

std::string decodeHttpBodyText(std::string_view body, std::string_view contentType) {
    switch (charsetOf(parseMediaType(contentType))) {
        case Charset::utf8:
            if (!isValidUtf8(body)) throw Error("the reply is not valid UTF-8");
            return std::string(body);
        case Charset::ascii:
            for (unsigned char c : body)
                if (c >= 0x80) throw Error("the reply is not valid US-ASCII");
            return std::string(body);
        case Charset::latin1:
            return latin1ToUtf8(body);
    }
    // Reached only by a Charset value outside the three cases.
    return {};
}

}  // namespace korvex
