/*
 * Converts the link list between its JSON text and VideoClipItem values, and builds the server
 * address it is fetched from. Decoding parses the whole text, checks its shape, converts each
 * element through VideoClipItem::fromJson and then drops entries without a URL. Every failure
 * surfaces as Error.
 */
#include "info/video_clip_list.h"

#include "info/text_util.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// A missing key and a JSON null both give "", so an old or partial entry still loads; any other
// non-string type throws.
std::string readText(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_string()) throw Error(std::string("\"") + key + "\" is not a string");
    return it->get<std::string>();
}

// Filtering runs after every entry is parsed, so a malformed entry still fails the whole list even
// if its URL is empty.
void dropEmptyUrls(VideoClipList& list) {
    std::erase_if(list, [](const VideoClipItem& item) { return item.url.empty(); });
}

}  // namespace

nlohmann::ordered_json VideoClipItem::toJson() const {
    nlohmann::ordered_json j;
    j["title"] = title;
    j["url"] = url;
    // Any type other than url is written as "video", which fromJson reads back as the video type.
    j["type"] = type == VideoClipLinkType::url ? "url" : "video";
    return j;
}

VideoClipItem VideoClipItem::fromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw Error("an entry is not an object");
    VideoClipItem item;
    item.title = readText(j, "title");
    item.url = readText(j, "url");
    // " URL " matches url; anything else, including an empty or missing type, becomes video.
    item.type =
        asciiLower(trim(readText(j, "type"))) == "url" ? VideoClipLinkType::url : VideoClipLinkType::video;
    return item;
}

std::string encodeVideoClipList(const VideoClipList& list) {
    auto arr = nlohmann::ordered_json::array();
    for (const auto& item : list) arr.push_back(item.toJson());
    // Replace, not throw, on a title pasted with broken UTF-8: the rest of the list must still save.
    return arr.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

VideoClipList decodeVideoClipList(std::string_view text, bool nullIsEmpty) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        // A syntax error, or a number beyond the range of a double (out_of_range).
        throw Error("not valid JSON");
    }
    // Checked before the array test, so a null text is rejected with its own message unless the
    // caller asks for an empty list.
    if (j.is_null()) {
        if (nullIsEmpty) return {};
        throw Error("the list is null");
    }
    if (!j.is_array()) throw Error("not a JSON array");
    VideoClipList list;
    list.reserve(j.size());
    for (const auto& e : j) list.push_back(VideoClipItem::fromJson(e));
    dropEmptyUrls(list);
    return list;
}

std::optional<std::string> videoClipsEndpoint(std::string_view base) {
    const std::string_view b = trim(base);
    if (b.empty()) return std::nullopt;
    std::string endpoint(b);
    endpoint += b.back() == '/' ? "video-clips" : "/video-clips";
    return endpoint;
}

}  // namespace korvex
