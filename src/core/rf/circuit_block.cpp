/*
 * Names the block kinds, turns circuit blocks into JSON and back, and builds the symbol and value
 * text shown on a block. Reading runs from fromJson through readBlock, whose typed readers fall
 * back to a default when a key is missing and throw Error when a value has the wrong JSON kind. An
 * inline data set goes through readData, which checks that every point holds the same square count
 * of values. Writing runs through toJson, which writes data points only for blocks that writesData
 * accepts; dataJsonSizeAtLeast gives a lower bound on the size of that output. Ids come from
 * nextId for blocks built in code and from freshTimeId for blocks read without one.
 */
#include "rf/circuit_block.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "rf/number_text.h"
#include "rf/text_bytes.h"

namespace korvex {

namespace {

// Indexed by the integer value of BlockType, so the order must match the enum's. name() reads this
// table, and blockTypeFromName compares its texts.
constexpr std::string_view kBlockTypeNames[] = {
    "port",         "seriesR",    "seriesL",    "seriesC",       "shuntR",       "shuntL",
    "shuntC",       "s2p",        "seriesLine", "shuntStubOpen", "seriesParaLC", "seriesParaLR",
    "seriesParaRC", "shuntSerLC", "shuntSerLR", "shuntSerRC",
};

// A data set is written with the block of a device or a port; a real part's comes from the library.
bool writesData(const CircuitBlock& b) {
    // Blocks of other kinds keep only the name and header of their file in toJson.
    return b.s2pFile && (b.type == BlockType::s2p || b.type == BlockType::port);
}

// Writes a point as {"f": freq, "s": [[re, im], ...]}, which is the shape readData reads back.
nlohmann::ordered_json pointJson(const TouchstonePoint& p) {
    auto values = nlohmann::ordered_json::array();
    for (const Complex& c : p.sParams) values.push_back({c.re, c.im});
    nlohmann::ordered_json point;
    point["f"] = p.freq;
    point["s"] = std::move(values);
    return point;
}

std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Ids of blocks read without one: the current time in microseconds, forced to rise strictly so
// that a circuit read within one microsecond never holds two blocks of the same id.
std::string freshTimeId() {
    static std::atomic<std::int64_t> last{0};
    std::int64_t prev = last.load();
    std::int64_t next = 0;
    // If another thread stores first, compare_exchange_weak reloads prev and the loop computes
    // again. The id handed out is therefore above every earlier one: with the clock at 1000 and
    // last at 1000, next is 1001.
    do {
        next = std::max(nowMicros(), prev + 1);
    } while (!last.compare_exchange_weak(prev, next));
    return std::to_string(next);
}

bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}
bool contains(std::string_view s, char c) {
    return s.find(c) != std::string_view::npos;
}

// Element letter of the first or second value of a kind.
char elementLetter(BlockType type, bool first) {
    const std::string_view n = name(type);
    // Composite kinds sit at or after seriesParaLC, and their names end in the two element
    // letters. seriesParaRC reaches the last line and gives 'R' first and 'C' second.
    if (type >= BlockType::seriesParaLC) {
        if (endsWith(n, "LC")) return first ? 'L' : 'C';
        if (endsWith(n, "LR")) return first ? 'L' : 'R';
        return first ? 'R' : 'C';
    }
    // For single kinds L is checked before C and R is the fallback, so "shuntC" gives 'C' and
    // "seriesR" gives 'R'.
    if (contains(n, 'L')) return 'L';
    if (contains(n, 'C')) return 'C';
    return 'R';
}

std::string _formatSingleValue(BlockType type, bool first, double x) {
    switch (elementLetter(type, first)) {
        case 'L':
            // Henries are shown in nanohenries and farads in picofarads, with two decimals and a
            // unit letter.
            return toFixed(x * 1e9, 2) + "n";
        case 'C':
            return toFixed(x * 1e12, 2) + "p";
        default: {
            std::string s = toFixed(x, 1);
            // Drops a trailing ".0", so a whole number of ohms shows without decimals.
            if (endsWith(s, ".0")) s.resize(s.size() - 2);
            return s;
        }
    }
}

// Splits a kind's two elements the same way elementLetter does. getFormattedValue uses this so
// that " (r)" is never added to a resistor.
bool _isResistorPart(BlockType type, bool first) {
    const std::string_view n = name(type);
    if (type >= BlockType::seriesParaLC) {
        if (endsWith(n, "LC")) return false;
        if (endsWith(n, "LR")) return !first;
        return first;
    }
    return contains(n, 'R');
}

// Every reading error names the key and the expected kind, for example: circuit block: "value" is
// not a number.
[[noreturn]] void fail(const std::string& key, const char* expected) {
    throw Error("circuit block: \"" + key + "\" is not " + expected);
}

template <class Json>
const Json* find(const Json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

template <class Json>
double readNumber(const Json& j, const char* key, double fallback) {
    const Json* v = find(j, key);
    // Only a missing key gives the fallback. A key that is present with null is not a number, so
    // it throws.
    if (!v) return fallback;
    if (!v->is_number()) fail(key, "a number");
    return v->template get<double>();
}

template <class Json>
bool readBool(const Json& j, const char* key) {
    const Json* v = find(j, key);
    if (!v) return false;
    if (!v->is_boolean()) fail(key, "a bool");
    return v->template get<bool>();
}

template <class Json>
int readInt(const Json& j, const char* key, int fallback) {
    const Json* v = find(j, key);
    if (!v) return fallback;
    // Unsigned integers are range-checked on their own before the signed path. A float such as 1.0
    // fails as "an integer", and a value outside int fails as "a port number".
    if (v->is_number_unsigned()) {
        const auto u = v->template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) fail(key, "a port number");
        return static_cast<int>(u);
    }
    if (!v->is_number_integer()) fail(key, "an integer");
    const auto i = v->template get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        fail(key, "a port number");
    return static_cast<int>(i);
}

template <class Json>
std::string readText(const Json& v, const char* key) {
    if (!v.is_string()) fail(key, "text");
    return v.template get<std::string>();
}

template <class Json>
double numberAt(const Json& v, const char* what) {
    if (!v.is_number()) fail(what, "a number");
    return v.template get<double>();
}

template <class Json>
RFFilePtr readData(const Json& j, const Json& data) {
    if (!data.is_array()) fail("s2pData", "a list");
    auto file = makeRFFile();
    const Json* nameValue = find(j, "s2pName");
    // A data set read without a name is called "Loaded_SNP", and a missing header becomes empty.
    file->name = nameValue ? readText(*nameValue, "s2pName") : std::string("Loaded_SNP");
    const Json* header = find(j, "s2pHeader");
    file->s2pHeader = header ? readText(*header, "s2pHeader") : std::string();
    file->s2pData.reserve(data.size());
    for (const Json& p : data) {
        if (!p.is_object()) fail("s2pData", "a list of points");
        const Json* f = find(p, "f");
        const Json* s = find(p, "s");
        if (!f) fail("f", "a number");
        if (!s || !s->is_array()) fail("s", "a list");
        TouchstonePoint pt;
        pt.freq = numberAt(*f, "f");
        pt.sParams.reserve(s->size());
        for (const Json& pair : *s) {
            // A pair may hold more than two entries; only the first two are read.
            if (!pair.is_array() || pair.size() < 2) fail("s", "a list of [re, im] pairs");
            pt.sParams.push_back(Complex(numberAt(pair[0], "s"), numberAt(pair[1], "s")));
        }
        // Every point of a data set holds the same N x N values, or the set is refused.
        const std::size_t count = pt.sParams.size();
        const auto ports = static_cast<std::size_t>(portCountOf(count));
        // An empty "s" list is refused. So are 3 values, since no whole number squared gives 3.
        // Only the first point's length is compared with each later point.
        if (count == 0 || ports * ports != count) fail("s", "a list of N x N values");
        if (!file->s2pData.empty() && count != file->s2pData.front().sParams.size())
            fail("s", "the same length in every point");
        file->s2pData.push_back(std::move(pt));
    }
    return file;
}

template <class Json>
CircuitBlock readBlock(const Json& j) {
    if (!j.is_object()) throw Error("circuit block: not a JSON object");
    // The id first: a block read without one must not take a counter value from nextId().
    const Json* idValue = find(j, "id");
    CircuitBlock b{.id = idValue ? readText(*idValue, "id") : freshTimeId()};
    if (const Json* t = find(j, "type"); t && t->is_string()) {
        // An unknown type name becomes port. A missing type, or one that is not a string, leaves
        // the default, which is also port.
        b.type = blockTypeFromName(t->template get<std::string>()).value_or(BlockType::port);
    }
    b.value = readNumber(j, "value", 0.0);
    b.value2 = readNumber(j, "value2", 0.0);
    b.designFreq = readNumber(j, "designFreq", 2.4);
    b.isReal = readBool(j, "isReal");
    b.isReal2 = readBool(j, "isReal2");
    b.isBypassed = readBool(j, "isBypassed");
    b.hasTJunction = readBool(j, "hasTJunction");
    b.snpPortIn = readInt(j, "snpPortIn", 1);
    b.snpPortOut = readInt(j, "snpPortOut", 2);

    const Json* data = find(j, "s2pData");
    // A null "s2pData" counts as absent, so the name branch below handles it.
    if (data && !data->is_null()) {
        b.s2pFile = readData(j, *data);
    } else if (const Json* nameValue = find(j, "s2pName")) {
        // A library part or a second file: the simulator reattaches its data after loading.
        auto placeholder = makeRFFile(readText(*nameValue, "s2pName"), std::vector<TouchstonePoint>{});
        placeholder->isVisible = false;
        b.s2pFile = std::move(placeholder);
    }
    return b;
}

}  // namespace

std::string_view name(BlockType t) {
    // No range check is made: the enum value indexes the table directly.
    return kBlockTypeNames[static_cast<int>(t)];
}

std::optional<BlockType> blockTypeFromName(std::string_view n) {
    // A linear search over every kind; text that matches no name exactly gives nullopt.
    for (BlockType t : kAllBlockTypes)
        if (name(t) == n) return t;
    return std::nullopt;
}

std::string CircuitBlock::nextId() {
    // Starts from the clock so that blocks made now do not take the ids of a circuit saved by an
    // earlier run of the program.
    static std::atomic<std::int64_t> counter{nowMicros() / 1000};
    // The counter is set from the clock in milliseconds on the first call only, and the language
    // guarantees that setup happens once. fetch_add returns the value before the increment, so ids
    // within a run are consecutive.
    return "blk_" + std::to_string(counter.fetch_add(1));
}

// By kind rather than by name text: the simulator asks this per block and frequency point. The
// test suite checks both against the names' "series" and "shunt" prefixes.
bool CircuitBlock::isSeries() const {
    // port and s2p reach the default here and in isShunt, so they are neither series nor shunt.
    switch (type) {
        case BlockType::seriesR:
        case BlockType::seriesL:
        case BlockType::seriesC:
        case BlockType::seriesLine:
        case BlockType::seriesParaLC:
        case BlockType::seriesParaLR:
        case BlockType::seriesParaRC:
            return true;
        default:
            return false;
    }
}
bool CircuitBlock::isShunt() const {
    switch (type) {
        case BlockType::shuntR:
        case BlockType::shuntL:
        case BlockType::shuntC:
        case BlockType::shuntStubOpen:
        case BlockType::shuntSerLC:
        case BlockType::shuntSerLR:
        case BlockType::shuntSerRC:
            return true;
        default:
            return false;
    }
}
bool CircuitBlock::isComposite() const {
    // Depends on the enum order: the six kinds from seriesParaLC onward each hold two elements.
    return type >= BlockType::seriesParaLC;
}
bool CircuitBlock::isTLine() const {
    return type == BlockType::seriesLine || type == BlockType::shuntStubOpen;
}

int CircuitBlock::_getParamCount() const {
    // Zero when no file is attached or the file has no points. The value count comes from the
    // first point, which readData makes equal across all points.
    if (!s2pFile || s2pFile->s2pData.empty()) return 0;
    return static_cast<int>(s2pFile->s2pData.front().sParams.size());
}

std::string CircuitBlock::label() const {
    switch (type) {
        case BlockType::port:
            return "P";
        case BlockType::seriesR:
        case BlockType::shuntR:
            return "R";
        case BlockType::seriesL:
        case BlockType::shuntL:
            return "L";
        case BlockType::seriesC:
        case BlockType::shuntC:
            return "C";
        case BlockType::s2p:
            // An s2p block with a file shows "S", the port count that portCountOf derives from the
            // value count, then "P".
            if (!s2pFile) return "SNP";
            {
                std::string text = "S";
                text += std::to_string(portCountOf(static_cast<std::size_t>(_getParamCount())));
                text += 'P';
                return text;
            }
        case BlockType::seriesLine:
            // isReal switches the symbols of real lines from "TL"/"TO" to "ML"/"MO".
            return isReal ? "ML" : "TL";
        case BlockType::shuntStubOpen:
            return isReal ? "MO" : "TO";
        case BlockType::seriesParaLC:
            return "L||C";
        case BlockType::seriesParaLR:
            return "L||R";
        case BlockType::seriesParaRC:
            return "R||C";
        case BlockType::shuntSerLC:
            return "L+C";
        case BlockType::shuntSerLR:
            return "L+R";
        case BlockType::shuntSerRC:
            return "R+C";
    }
    // Reached only for a value outside the listed kinds.
    return "";
}

std::string CircuitBlock::getFormattedValue() const {
    if (type == BlockType::port) return "";
    if (type == BlockType::s2p) {
        if (!s2pFile) return "Touch to Load";
        // A device with more than four values, that is more than two ports, shows its input port
        // instead of a name. For example, snpPortIn 1 shows "P1→All".
        if (_getParamCount() > 4) {
            std::string text = "P";
            text += std::to_string(snpPortIn);
            text += "\u2192All";
            return text;
        }
        // Names are UTF-8: lengths and cuts count characters, never splitting one.
        if (utf8CharCount(s2pFile->name) > 8) return std::string(utf8FirstChars(s2pFile->name, 5)) + "..";
        return s2pFile->name;
    }
    if (isTLine()) {
        // A real line shows value and value2 multiplied by 1000 as W and L. An ideal line shows Z
        // in ohms and E in degrees, each on its own line.
        if (isReal) return "W:" + toFixed(value * 1000.0, 2) + "\nL:" + toFixed(value2 * 1000.0, 2);
        return "Z:" + toFixed(value, 1) + "\u03A9\nE:" + toFixed(value2, 1) + "\u00B0";
    }
    if (isComposite()) {
        std::string first = _formatSingleValue(type, true, value);
        std::string second = _formatSingleValue(type, false, value2);
        if (isReal && !_isResistorPart(type, true)) first += " (r)";
        if (isReal2 && !_isResistorPart(type, false)) second += " (r)";
        return first + "\n" + second;
    }
    std::string text = _formatSingleValue(type, true, value);
    // A single element is also marked real when a data file is attached to it.
    if ((isReal || s2pFile) && !_isResistorPart(type, true)) text += " (r)";
    return text;
}

nlohmann::ordered_json CircuitBlock::toJson() const {
    nlohmann::ordered_json j;
    j["id"] = id;
    j["type"] = std::string(name(type));
    j["value"] = value;
    j["value2"] = value2;
    j["designFreq"] = designFreq;
    j["isReal"] = isReal;
    j["isReal2"] = isReal2;
    j["snpPortIn"] = snpPortIn;
    j["snpPortOut"] = snpPortOut;
    j["isBypassed"] = isBypassed;
    j["hasTJunction"] = hasTJunction;
    // The name and header are written for any attached file. readBlock turns a name without data
    // back into an empty, hidden placeholder.
    if (s2pFile) {
        j["s2pName"] = s2pFile->name;
        j["s2pHeader"] = s2pFile->s2pHeader;
        if (writesData(*this)) {
            auto points = nlohmann::ordered_json::array();
            for (const TouchstonePoint& p : s2pFile->s2pData) points.push_back(pointJson(p));
            j["s2pData"] = std::move(points);
        }
    }
    // Only the second file's name is written, never its data.
    if (s2pFile2) j["s2pName2"] = s2pFile2->name;
    return j;
}

JsonSize CircuitBlock::dataJsonSizeAtLeast() const {
    // Returns the empty size when no data is written or the set has no points.
    if (!writesData(*this) || s2pFile->s2pData.empty()) return {};
    // A point of the same shape whose numbers are all 0, with the comma before it: the shortest any
    // of the points is written.
    const TouchstonePoint least(0.0, SParamList(s2pFile->s2pData.front().sParams.size()));
    const std::string text = "," + pointJson(least).dump();
    const std::uint64_t n = s2pFile->s2pData.size();
    // Every point is counted at the length of that zero point. For example, 100 points give 100
    // times the length of the comma and the point text.
    return {n * text.size(), n * jsonCostOf(text)};
}

CircuitBlock CircuitBlock::fromJson(const nlohmann::ordered_json& j) {
    // Both JSON flavours share the readBlock template, so their rules are the same.
    return readBlock(j);
}
CircuitBlock CircuitBlock::fromJson(const nlohmann::json& j) {
    return readBlock(j);
}

}  // namespace korvex
