// The link-list server's reply: the first line is the Content-Type header, the rest the body. The
// body is decoded by its charset and read as the list; what reads must write and read back alike.
#include <exception>

#include "fuzz_input.h"
#include "info/http_text.h"
#include "info/video_clip_list.h"
#include "rf/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const std::string_view input = fuzz::bytesOf(data, size);
    const auto nl = input.find('\n');
    const std::string_view contentType =
        nl == std::string_view::npos ? "application/json" : input.substr(0, nl);
    const std::string_view body = nl == std::string_view::npos ? input : input.substr(nl + 1);
    std::string text;
    try {
        text = decodeHttpBodyText(body, contentType);
    } catch (const Error&) {
        return 0;
    }
    for (const bool nullIsEmpty : {false, true}) {
        try {
            const VideoClipList list = decodeVideoClipList(text, nullIsEmpty);
            if (decodeVideoClipList(encodeVideoClipList(list), false) != list) std::terminate();
        } catch (const Error&) {
        }
    }
    (void)videoClipsEndpoint(text.substr(0, 256));
    return 0;
}
