#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

enum class VideoClipLinkType { video, url };

// One entry of the link list. Entries are values: an edit builds a new entry and a new list.
struct VideoClipItem {
    std::string title;
    std::string url;
    VideoClipLinkType type = VideoClipLinkType::video;

    nlohmann::ordered_json toJson() const;
    // Absent or null "title"/"url" read as empty; "type" is `url` only for the text "url" (trimmed,
    // any case). A value of any other JSON type under one of the three keys throws.
    static VideoClipItem fromJson(const nlohmann::json& j);

    bool operator==(const VideoClipItem&) const = default;
};

using VideoClipList = std::vector<VideoClipItem>;

// The one text form of the list, in the settings store and on the server: a compact JSON array of
// {"title","url","type"} objects in list order.
std::string encodeVideoClipList(const VideoClipList& list);

// Reads the list's JSON text. Entries whose URL is empty are dropped (a URL of blanks stays).
// A JSON null reads as an empty list when `nullIsEmpty`, else it throws like every other failure:
// invalid JSON, a value that is not an array, an element that is not an object, a wrong value type.
VideoClipList decodeVideoClipList(std::string_view json, bool nullIsEmpty);


// The server's address for the list, from the configured base: trimmed, then "video-clips" appended
// after a trailing "/" or "/video-clips" otherwise. Nothing when the base is blank.
std::optional<std::string> videoClipsEndpoint(std::string_view base);

}  // namespace korvex
