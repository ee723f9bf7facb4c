#include "chart/markers_file_read.h"

#include <nlohmann/json.hpp>

#include "chart/marker_files.h"
#include "rf/file_gate.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// Counts the values of the top-level "markers" list as the text is parsed, and stops the parse once
// the count passes the limit.
class MarkerCounter : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit MarkerCounter(std::size_t limit) : limit_(limit) {}
    std::size_t count() const { return count_; }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& k) override {
        if (depth_ == 1) markersNext_ = k == "markers";
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // A value directly inside the markers list is one marker, whatever it is.
    bool value() {
        if (depth_ == 2 && inMarkers_) ++count_;
        return count_ <= limit_;
    }
    bool open(bool array) {
        const bool within = value();
        if (depth_ == 1 && array && markersNext_) inMarkers_ = true;
        ++depth_;
        return within;
    }
    bool close() {
        --depth_;
        if (depth_ == 1) inMarkers_ = false;
        return true;
    }

    std::size_t limit_;
    std::size_t count_ = 0;
    int depth_ = 0;
    bool markersNext_ = false;
    bool inMarkers_ = false;
};

}  // namespace

std::size_t countMarkersUpTo(std::string_view text, std::size_t limit) {
    MarkerCounter counter(limit);
    nlohmann::json::sax_parse(text.begin(), text.end(), &counter);
    return counter.count();
}

std::vector<double> readMarkersFile(const std::string& path) {
    const std::string text = GatedFile(path, FileKind::text, kMaxDocumentFileBytes).readAll();
    if (const std::size_t n = countMarkersUpTo(text, kMaxMarkersPerFile); n > kMaxMarkersPerFile) {
        // The count is finished only for the message: the list is not built.
        throw Error("the file holds " + std::to_string(countMarkersUpTo(text, SIZE_MAX - 1)) +
                    " markers, more than the " + std::to_string(kMaxMarkersPerFile) + " a chart may take");
    }
    return parseMarkersJson(text);
}

}  // namespace korvex
