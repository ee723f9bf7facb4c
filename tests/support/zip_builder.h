#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small zip writer for the tests: stored entries, or one deflate stored block when a size is to be
// declared that the content does not have; and the entry texts the archive tests share.
namespace korvex::test {

// An amplifier: S21 +15 dB, S12 -30 dB, every value its own. Under a three-port name its 27 values
// make one record of 19 and leave 8 over.
inline const std::string kAmplifierDb =
    "# GHz S DB R 50\n"
    "1 -12 10 15 80 -30 -20 -9 -30\n"
    "2 -11 20 14.5 60 -31 -25 -8 -40\n"
    "3 -10 30 14 40 -32 -30 -7 -50\n";
// A Touchstone header without data.
inline const std::string kNoDataText = "! nothing measured\n# GHz S DB R 50\n";

inline std::uint32_t crc32(std::string_view data) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

class ZipBuilder {
  public:
    ZipBuilder& add(std::string name, std::string content) {
        return addEntry(std::move(name), std::move(content), {});
    }
    ZipBuilder& addFolder(std::string name) { return addEntry(std::move(name), {}, {}, true); }
    // An entry whose headers claim `declared` bytes once inflated.
    ZipBuilder& addDeclaring(std::string name, std::string content, std::size_t declared) {
        return addEntry(std::move(name), std::move(content), static_cast<std::uint32_t>(declared));
    }
    ZipBuilder& addWithBadCrc(std::string name, std::string content) {
        addEntry(std::move(name), std::move(content), {});
        entries_.back().crc ^= 1u;
        return *this;
    }

    // Writes the archive to `path`; false when the file could not be written whole.
    bool writeTo(const std::string& path) const {
        const std::string b = bytes();
        std::ofstream out(path, std::ios::binary);
        out.write(b.data(), static_cast<std::streamsize>(b.size()));
        return static_cast<bool>(out.flush());
    }

    std::string bytes() const {
        std::string out, central;
        for (const Entry& e : entries_) {
            const auto offset = static_cast<std::uint32_t>(out.size());
            u32(out, 0x04034b50);
            header(out, e);
            out += e.name;
            out += e.data;
            u32(central, 0x02014b50);
            u16(central, 20);
            header(central, e);
            u16(central, 0);                    // comment
            u16(central, 0);                    // disk
            u16(central, 0);                    // internal attributes
            u32(central, e.folder ? 0x10 : 0);  // external attributes
            u32(central, offset);
            central += e.name;
        }
        const auto cdOffset = static_cast<std::uint32_t>(out.size());
        out += central;
        u32(out, 0x06054b50);
        u16(out, 0);
        u16(out, 0);
        u16(out, static_cast<std::uint16_t>(entries_.size()));
        u16(out, static_cast<std::uint16_t>(entries_.size()));
        u32(out, static_cast<std::uint32_t>(central.size()));
        u32(out, cdOffset);
        u16(out, 0);
        return out;
    }

  private:
    struct Entry {
        std::string name, data;
        std::uint16_t method = 0;
        std::uint32_t crc = 0, size = 0;
        bool folder = false;
    };

    ZipBuilder& addEntry(std::string name, std::string content, std::optional<std::uint32_t> declared,
                         bool folder = false) {
        Entry e;
        e.name = std::move(name);
        e.folder = folder;
        e.crc = crc32(content);
        e.size = static_cast<std::uint32_t>(content.size());
        if (declared) {
            e.method = 8;
            e.size = *declared;
            const auto n = static_cast<std::uint16_t>(content.size());
            e.data.push_back('\x01');
            u16(e.data, n);
            u16(e.data, static_cast<std::uint16_t>(~n));
            e.data += content;
        } else {
            e.data = std::move(content);
        }
        entries_.push_back(std::move(e));
        return *this;
    }
    static void u16(std::string& s, std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    }
    static void u32(std::string& s, std::uint32_t v) {
        u16(s, static_cast<std::uint16_t>(v & 0xFFFF));
        u16(s, static_cast<std::uint16_t>(v >> 16));
    }
    static void header(std::string& s, const Entry& e) {
        u16(s, 20);  // version needed
        u16(s, 0);   // flags
        u16(s, e.method);
        u16(s, 0);     // time
        u16(s, 0x21);  // date: 1980-01-01
        u32(s, e.crc);
        u32(s, static_cast<std::uint32_t>(e.data.size()));
        u32(s, e.size);
        u16(s, static_cast<std::uint16_t>(e.name.size()));
        u16(s, 0);  // extra field
    }

    std::vector<Entry> entries_;
};

}  // namespace korvex::test
