/*
 * Tests the JSON form of the video clip list: compact encoding in a fixed key order, a lenient
 * read of each entry's optional fields, a strict read of the overall shape, entries with no URL
 * dropped, a flag that decides whether a top-level null counts as empty, and the endpoint URL
 * built from a base address.
 */
#include <gtest/gtest.h>

#include "info/video_clip_list.h"
#include "rf/number_text.h"

using namespace korvex;
using Type = VideoClipLinkType;

TEST(VideoClipList, EncodesCompactInOrderAndReadsBack) {
    const VideoClipList list{{"Intro \"1\"", "https://a.test/v?x=1&y=2", Type::video},
                             {"Caf\u00E9 docs", "http://b.test/", Type::url}};
    const std::string text = encodeVideoClipList(list);
    // Keys come out as title, url, type with no spaces; quotes are escaped, but "&" and the
    // accented letter stay as they are. Decoding the text gives back an equal list.
    EXPECT_EQ(text, R"([{"title":"Intro \"1\"","url":"https://a.test/v?x=1&y=2","type":"video"},)"
                    "{\"title\":\"Caf\u00E9 docs\",\"url\":\"http://b.test/\",\"type\":\"url\"}]");
    EXPECT_EQ(decodeVideoClipList(text, true), list);
    EXPECT_EQ(encodeVideoClipList({}), "[]");
}

TEST(VideoClipList, ReadsEachEntryLeniently) {
    struct Case {
        const char* json;
        VideoClipItem expected;
    } cases[] = {
        {R"({"url":"u"})", {"", "u", Type::video}},
        {R"({"title":null,"url":"u","type":null})", {"", "u", Type::video}},
        {R"({"title":"t","url":"u","type":"  URL \t"})", {"t", "u", Type::url}},
        {R"({"title":"t","url":"u","type":"link"})", {"t", "u", Type::video}},
        {R"({"title":"t","url":"u","type":"video"})", {"t", "u", Type::video}},
        {R"({"type":"url","url":"u","title":"t","extra":[1,{"a":2}]})", {"t", "u", Type::url}},
        {R"({"title":"t","url":"   ","type":"url"})", {"t", "   ", Type::url}},  // blanks are kept
    };
    for (const auto& c : cases) {
        const auto list = decodeVideoClipList(std::string("[") + c.json + "]", true);
        ASSERT_EQ(list.size(), 1u) << c.json;
        EXPECT_EQ(list[0], c.expected) << c.json;
    }
}

TEST(VideoClipList, DropsEmptyUrlsOnly) {
    const auto list =
        decodeVideoClipList(R"([{"title":"a","url":""},{"title":"b","url":"x"},{"title":"c"}])", true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].title, "b");
}

TEST(VideoClipList, WholeReadFailsOnBadInput) {
    // Any of these fails the whole read rather than skipping the bad entry.
    const char* bad[] = {
        "",
        "not json",
        "{\"title\":\"a\",\"url\":\"b\"}",       // an object, not an array
        "[{\"title\":\"a\",\"url\":\"b\"}, 3]",  // one element is not an object
        "[{\"title\":5,\"url\":\"b\"}]",         // numeric title
        "[{\"title\":\"a\",\"url\":[\"b\"]}]",   // list under url
        "[{\"title\":\"a\",\"url\":\"b\",\"type\":{}}]",
        "[{\"title\":\"a\",\"url\":\"b\",\"type\":true}]",
        "[{\"title\":\"a\",\"url\":\"b\"}",               // truncated
        "[{\"title\":\"\xC3\x28\",\"url\":\"b\"}]",       // broken UTF-8 inside a string
        "[{\"title\":\"a\",\"url\":\"b\",\"x\":1e999}]",  // a number beyond a double
    };
    for (const char* text : bad) EXPECT_THROW(decodeVideoClipList(text, true), Error) << text;
}

TEST(VideoClipList, NullIsEmptyLocallyButAFailureFromTheServer) {
    // The second argument decides whether a top-level null is an empty list (true) or an error
    // (false).
    EXPECT_TRUE(decodeVideoClipList("null", true).empty());
    EXPECT_THROW(decodeVideoClipList("null", false), Error);
    EXPECT_TRUE(decodeVideoClipList(" [ ] ", false).empty());
}

TEST(VideoClipList, DeeplyNestedInputFailsWithoutCrashing) {
    // Deep nesting must end in Error, not a stack overflow; the closed case also fails because its
    // only element is an array, not an object.
    const std::string deep(300'000, '[');
    EXPECT_THROW(decodeVideoClipList(deep, false), Error);
    const std::string closed = std::string(50'000, '[') + std::string(50'000, ']');
    EXPECT_THROW(decodeVideoClipList(closed, false), Error);  // an array whose element is an array
}

TEST(VideoClipList, Endpoint) {
    struct Case {
        const char* base;
        std::optional<std::string> endpoint;
    } cases[] = {
        {"https://links.test", "https://links.test/video-clips"},
        {"https://links.test/", "https://links.test/video-clips"},
        {"  https://links.test/api/ \n", "https://links.test/api/video-clips"},
        {"", std::nullopt},
        {"   \t", std::nullopt},
    };
    // The base is trimmed and "video-clips" appended after exactly one "/"; a blank base gives no
    // endpoint.
    for (const auto& c : cases) EXPECT_EQ(videoClipsEndpoint(c.base), c.endpoint) << c.base;
}
