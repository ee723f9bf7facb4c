/*
 * Tests decodeHttpBodyText, which returns a body as UTF-8 according to the charset named in a
 * Content-Type header, and throws Error when the bytes do not fit that charset.
 */
#include <gtest/gtest.h>

#include "info/http_text.h"
#include "rf/number_text.h"

using namespace korvex;

TEST(HttpText, DecodesByTheNamedCharset) {
    const std::string latin1 = "Caf\xE9";
    const std::string utf8 = "Caf\xC3\xA9";
    struct Case {
        const char* contentType;
        std::string body;
        std::string text;
    } cases[] = {
        {"application/json", utf8, utf8},
        {"Application/JSON ; charset=UTF-8", utf8, utf8},
        {"text/plain; charset=\"utf8\"", utf8, utf8},
        {"application/json; charset=ISO-8859-1", latin1, utf8},
        {"text/plain; format=flowed; charset=latin1", latin1, utf8},
        {"text/plain", latin1, utf8},                           // no charset: ISO-8859-1
        {"", latin1, utf8},                                     // no content type at all
        {"application/json; charset=x-unknown", latin1, utf8},  // unknown: ISO-8859-1
        {"application/json; charset=us-ascii", "plain", "plain"},
        {"application/json; charset=utf-8", "\xEF\xBB\xBF[]", "\xEF\xBB\xBF[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeHttpBodyText(c.body, c.contentType), c.text) << c.contentType;
}

TEST(HttpText, RefusesBytesTheCharsetCannotHold) {
    struct Case {
        const char* contentType;
        std::string body;
    } cases[] = {
        {"application/json", "Caf\xE9"},                          // Latin-1 bytes sent as UTF-8
        {"application/json; charset=utf-8", "\xC0\xAF"},          // overlong
        {"application/json; charset=utf-8", "\xED\xA0\x80"},      // surrogate
        {"application/json; charset=utf-8", "\xF4\x90\x80\x80"},  // past U+10FFFF
        {"application/json; charset=utf-8", "ab\xE2\x82"},        // truncated sequence
        {"application/json; charset=US-ASCII", "Caf\xE9"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(decodeHttpBodyText(c.body, c.contentType), Error) << c.contentType;
}
