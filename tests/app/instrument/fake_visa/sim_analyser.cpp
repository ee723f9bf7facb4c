/*
 * A simulated network analyser driven by the fake VISA library. write parses one command into a
 * reply buffer, an error queue and an in-memory file store, and read drains the reply buffer in
 * pieces of the caller's size. SimConfig presets and flags decide which command families answer
 * and which faults appear: refused stores, silent or empty data replies, or an I/O error on every
 * call. Every public method takes mutex_, so VISA calls from worker threads and inspection from
 * tests are serialised. handle and folderAccepts take no lock of their own and run under write's
 * lock.
 */
#include "sim_analyser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace korvex::test {

namespace {

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The file name between the quotes of a command argument ("..." or '...').
std::string quotedArgument(const std::string& command) {
    // The closing quote must be the same character as the opening one. No quote, or no closing
    // quote, gives an empty result; for example, :MMEM:STOR:SNP "D:\DATA.s2p" gives D:\DATA.s2p.
    const std::size_t open = command.find_first_of("\"'");
    if (open == std::string::npos) return {};
    const std::size_t close = command.find(command[open], open + 1);
    if (close == std::string::npos) return {};
    return command.substr(open + 1, close - open - 1);
}

// Everything before the last backslash: D:\DATA.s2p gives D:, C:\TEMP\x.png gives C:\TEMP, and a
// name with no backslash gives an empty folder.
std::string folderOf(const std::string& file) {
    const std::size_t slash = file.rfind('\\');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The text after the last dot, with its case kept, so only a lower-case png counts as PNG in the
// image store.
std::string extensionOf(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

int portsOfExtension(const std::string& ext) {
    // ".s4p" gives 4
    if (ext.size() < 3 || (ext[0] != 's' && ext[0] != 'S')) return 2;
    // The characters between the leading s and the last character: s4p gives 4 and s10p gives 10.
    // Anything that does not start with s or S counts as two ports.
    return std::atoi(ext.substr(1, ext.size() - 2).c_str());
}

}  // namespace

SimConfig SimConfig::ena() {
    SimConfig c;
    c.idn = "KORVEX-SIM,E5071C,SIM0001,A.01.00";
    // Folders are matched exactly, so storing under D: or C:\TEMP works, and any other drive or
    // subfolder is refused.
    c.folders = {"D:", "C:\\TEMP", "E:", "C:"};
    return c;
}

SimConfig SimConfig::pna() {
    SimConfig c;
    c.idn = "KORVEX-SIM,N5247B,SIM0002,B.02.00";
    c.folders = {"D:", "C:\\TEMP", "E:", "C:"};
    // The second preset also answers the port-data query in both argument forms, screen dumps,
    // :MMEM:DATA? and hard-copy files.
    c.portDataQuoted = true;
    c.portDataUnquoted = true;
    c.screenDump = true;
    c.memoryData = true;
    c.hardcopyFile = true;
    return c;
}

// Replacing the config also empties pending output, the error queue, stored files and both logs.
void SimAnalyser::configure(const SimConfig& config) {
    std::lock_guard lock(mutex_);
    config_ = config;
    output_.clear();
    errors_.clear();
    files_.clear();
    commands_.clear();
    calls_.clear();
}

SimConfig SimAnalyser::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

// Reads config_ without locking, so it must only be called from handle, under write's lock.
bool SimAnalyser::folderAccepts(const std::string& file) const {
    return config_.folders.count(folderOf(file)) > 0;
}

bool SimAnalyser::write(const std::string& message) {
    std::lock_guard lock(mutex_);
    std::string command = message;
    // One trailing newline is stripped, so command comparisons ignore the terminator; every
    // command is logged, even when errorStatus then makes it fail.
    if (!command.empty() && command.back() == '\n') command.pop_back();
    commands_.push_back(command);
    if (config_.errorStatus) return false;
    // A new command discards a reply nobody read, as IEEE 488.2 instruments do.
    output_.clear();
    bool accepted = true;
    handle(command, accepted);
    // A silent analyser still carries out the command, but its reply is thrown away, so the next
    // read times out.
    if (config_.silent) output_.clear();
    return accepted;
}

// refuse queues an error and makes write fail, unless refusalsQueuedOnly is set. In that case
// write reports success, and only the error queue shows the refusal.
void SimAnalyser::handle(const std::string& c, bool& accepted) {
    const auto refuse = [&](const std::string& error) {
        errors_.push_back(error);
        accepted = config_.refusalsQueuedOnly;
    };
    const auto storeCheck = [&] {
        if (!config_.storeError.empty()) errors_.push_back(config_.storeError);
    };
    // Data queries are checked first, so errorAsData, dataSilent and emptyData override every one
    // of them before the normal handlers run.
    const bool dataQuery = startsWith(c, ":MMEM:TRAN? ") || startsWith(c, ":MMEM:DATA? ") ||
                           c == ":HCOP:SDUM:DATA?" || startsWith(c, ":CALC:DATA:SNP:PORT? ");
    if (dataQuery && config_.errorAsData) {
        output_ = "-256,\"File name not found\"\n";
        return;
    }
    if (dataQuery && config_.dataSilent) return;
    if (dataQuery && config_.emptyData) {
        output_ = "\n";
        return;
    }
    if (c == "*IDN?") {
        output_ = config_.idn + "\n";
    } else if (c == "*CLS") {
        errors_.clear();
    } else if (c == "*OPC?") {
        output_ = "1\n";
    } else if (c == "SYST:ERR?") {
        // The queue is first in, first out: each SYST:ERR? takes the oldest error, and an empty
        // queue answers no error.
        if (errors_.empty()) {
            output_ = "+0,\"No error\"\n";
        } else {
            output_ = errors_.front() + "\n";
            errors_.pop_front();
        }
    } else if (c == ":DISP:UPD" || c == ":MMEM:STOR:SNP:FORM RI") {
    } else if (startsWith(c, ":MMEM:STOR:SNP:TYPE:")) {
        // The query form answers 1,2. The setting form takes the number after S; for example,
        // :MMEM:STOR:SNP:TYPE:S4P gives 4.
        if (c.back() == '?') {
            output_ = "1,2\n";
        } else {
            snpPorts_ = std::atoi(c.substr(std::string(":MMEM:STOR:SNP:TYPE:S").size()).c_str());
        }
    } else if (startsWith(c, ":MMEM:STOR:SNP ")) {
        const std::string file = quotedArgument(c);
        if (!folderAccepts(file)) return refuse("-256,\"File name not found\"");
        // A configured store error is queued, but the Touchstone file is still stored, with its
        // port count taken from the file's extension.
        storeCheck();
        files_[file] = touchstone(portsOfExtension(extensionOf(file)));
    } else if (startsWith(c, ":MMEM:STOR:IMAG ")) {
        const std::string file = quotedArgument(c);
        const bool png = extensionOf(file) == "png";
        if (!folderAccepts(file)) return refuse("-256,\"File name not found\"");
        if (png && !config_.pngFiles) return refuse("-257,\"File name error\"");
        storeCheck();
        // Unlike the Touchstone store, an image is kept only when no store error is configured.
        if (config_.storeError.empty())
            files_[file] =
                image(png ? "PNG" : "BMP", config_.imageBytes, config_.bmpBits, config_.bmpTopDown);
    } else if (startsWith(c, ":MMEM:TRAN? ") || (startsWith(c, ":MMEM:DATA? ") && config_.memoryData)) {
        const auto found = files_.find(quotedArgument(c));
        if (found == files_.end()) return refuse("-256,\"File name not found\"");
        output_ = block(found->second, config_.shortBlock);
    } else if (startsWith(c, ":MMEM:DEL ")) {
        files_.erase(quotedArgument(c));
    } else if (startsWith(c, ":HCOP:SDUM:DATA:FORM ") && config_.screenDump) {
        dumpFormat_ = c.substr(c.rfind(' ') + 1);
    } else if (c == ":HCOP:SDUM:DATA?" && config_.screenDump) {
        // A dump format that the config does not list gives an empty block: #10 followed by the
        // terminator.
        if (config_.screenDumpFormats.count(dumpFormat_)) {
            output_ = block(image(dumpFormat_, config_.imageBytes, config_.bmpBits, config_.bmpTopDown),
                            config_.shortBlock);
        } else {
            output_ = "#10\n";
        }
    } else if (startsWith(c, ":HCOP:FILE ") && config_.hardcopyFile) {
        hardcopyTarget_ = quotedArgument(c);
    } else if (c == ":HCOP:IMME" && config_.hardcopyFile) {
        // The target comes from an earlier :HCOP:FILE command. With none set it is empty, and it
        // is refused unless the empty folder is accepted.
        if (!folderAccepts(hardcopyTarget_)) return refuse("-256,\"File name not found\"");
        storeCheck();
        files_[hardcopyTarget_] = image("BMP", config_.imageBytes, config_.bmpBits, config_.bmpTopDown);
    } else if (startsWith(c, ":CALC:DATA:SNP:PORT? ")) {
        const std::string argument = c.substr(std::string(":CALC:DATA:SNP:PORT? ").size());
        // Whether the port list is quoted decides which of the two config flags must allow it.
        const bool quoted = argument.front() == '"';
        if ((quoted && !config_.portDataQuoted) || (!quoted && !config_.portDataUnquoted)) {
            return refuse("-113,\"Undefined header\"");
        }
        int ports = 1;
        // The port count is the number of commas plus one, so "1,2,3,4" asks for four-port data.
        for (char ch : argument) ports += ch == ',';
        output_ = block(touchstone(ports), config_.shortBlock);
    } else {
        // Any other command only queues an undefined-header error and produces no reply.
        errors_.push_back("-113,\"Undefined header\"");
    }
}

// Returns at most count bytes from the front of the reply. The status shows whether more remains
// (kSimMaxCount), the reply is drained (0), or nothing was pending (kSimTimeout). For example, a
// 10-byte reply read with count 4 gives 4, 4, then 2 bytes, with statuses max-count, max-count and
// 0.
SimRead SimAnalyser::read(std::size_t count) {
    std::lock_guard lock(mutex_);
    SimRead r;
    if (config_.errorStatus) {
        r.status = kSimIoError;
        return r;
    }
    if (output_.empty()) {
        r.status = kSimTimeout;
        return r;
    }
    r.bytes = output_.substr(0, count);
    output_.erase(0, r.bytes.size());
    r.status = output_.empty() ? 0 : kSimMaxCount;
    return r;
}

bool SimAnalyser::hasOutput() const {
    std::lock_guard lock(mutex_);
    return !output_.empty();
}

// Swaps the reply out, leaving the buffer empty for the next command.
std::string SimAnalyser::takeOutput() {
    std::lock_guard lock(mutex_);
    std::string out;
    out.swap(output_);
    return out;
}

std::vector<std::string> SimAnalyser::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::string> SimAnalyser::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void SimAnalyser::note(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
}

std::map<std::string, std::string> SimAnalyser::files() const {
    std::lock_guard lock(mutex_);
    return files_;
}

// Lets a test place a file that the analyser can then transfer back.
void SimAnalyser::putFile(const std::string& name, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    files_[name] = bytes;
}

// Clears only the command and call logs; files, queued errors and pending output stay.
void SimAnalyser::clearLogs() {
    std::lock_guard lock(mutex_);
    commands_.clear();
    calls_.clear();
}

// Three frequency points from 1 GHz in 0.5 GHz steps, as real and imaginary pairs at a 50-ohm
// reference. Diagonal terms have real part 0.1 times the port plus 0.01 per point, and other terms
// 0.5. The imaginary part is -0.02 times the sum of the two port numbers, so S11 at the first
// point is 0.1000 -0.0400.
std::string SimAnalyser::touchstone(int numPorts) {
    std::string text = "! Simulated analyser\n# Hz S RI R 50\n";
    char number[64];
    for (int f = 0; f < 3; ++f) {
        std::snprintf(number, sizeof number, "%d", 1000000000 + f * 500000000);
        text += number;
        int pairs = 0;
        for (int i = 1; i <= numPorts; ++i) {
            for (int j = 1; j <= numPorts; ++j) {
                // Above two ports each line holds four pairs, so a four-port point spans four
                // lines of four pairs.
                if (numPorts > 2 && pairs > 0 && pairs % 4 == 0) text += "\n";
                const double re = (i == j ? 0.1 * i : 0.5) + 0.01 * f;
                std::snprintf(number, sizeof number, " %.4f %.4f", re, -0.02 * (i + j));
                text += number;
                ++pairs;
            }
        }
        text += "\n";
    }
    return text;
}

std::string SimAnalyser::image(const std::string& format, std::size_t bytes, int bmpBits, bool topDown) {
    if (format == "PNG") {
        // The PNG signature, padded with cycling letters to exactly bytes long; what follows the
        // signature is not real image data.
        std::string data("\x89PNG\r\n\x1a\n", 8);
        while (data.size() < bytes) data += static_cast<char>('a' + data.size() % 26);
        data.resize(bytes);
        return data;
    }
    // An uncompressed BMP, 8 pixels wide, with a grey palette up to 8 bits; as many rows as fit.
    const std::uint32_t bits = static_cast<std::uint32_t>(bmpBits);
    const std::uint32_t width = 8;
    // Up to 8 bits per pixel, a palette of 2^bits grey entries follows the 54 header bytes; deeper
    // formats have no palette. Each row is padded to a multiple of four bytes.
    const std::uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const std::uint32_t stride = (width * bits + 31) / 32 * 4;
    const std::uint32_t offset = 54 + colours * 4;
    // For example, 24 bits and 1000 bytes give no palette, offset 54, stride 24 and a height of
    // (1000 - 54) / 24 = 39. 8 bits and 1000 bytes give offset 1078 and stride 8, which leaves no
    // room for more rows, so the height is 1.
    const std::uint32_t height =
        bytes > offset + stride ? static_cast<std::uint32_t>((bytes - offset) / stride) : 1;
    // The buffer is never smaller than the headers, palette and one row, even when bytes asks for
    // less.
    std::string data(std::max<std::size_t>(bytes, offset + stride * height), '\0');
    const auto put = [&data](std::size_t at, std::uint32_t value, std::uint32_t size) {
        for (std::uint32_t i = 0; i < size; ++i) data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    data[0] = 'B';
    data[1] = 'M';
    // The BMP header fields, little-endian: file size, pixel offset, a 40-byte info header, width,
    // height, one plane and the bit depth.
    put(2, static_cast<std::uint32_t>(data.size()), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, width, 4);
    // A top-down image stores its height negated, in two's complement.
    put(22, topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)) : height, 4);
    put(26, 1, 2);
    put(28, bits, 2);
    // A grey ramp from black to white, with each level repeated in the three colour bytes.
    for (std::uint32_t i = 0; i < colours; ++i) put(54 + 4 * i, i * 255 / (colours - 1) * 0x010101u, 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t level = (x * 31 + y * 7) & 0xFF;
            const std::size_t at = offset + y * stride + x * bits / 8;
            if (bits < 8) {
                // Pixels below 8 bits are packed from the top of the byte downward. At 4 bits,
                // pixel 0 fills the high nibble and pixel 1 the low one, and each level keeps only
                // its top bits.
                data[at] = static_cast<char>(data[at] | ((level >> (8 - bits)) << (8 - bits - x * bits % 8)));
            } else if (bits == 8) {
                put(at, level, 1);
            } else if (bits == 16) {
                // 16-bit pixels pack three 5-bit channels.
                put(at, (level >> 3) << 10 | ((255 - level) >> 3) << 5 | (y * 13 & 0xFF) >> 3, 2);
            } else {
                // Deeper pixels write bits/8 bytes of the value, so at 24 bits the top byte is
                // dropped and at 32 bits it is kept.
                put(at, level | ((255 - level) << 8) | ((y * 13 & 0xFF) << 16) | 0xFF000000u, bits / 8);
            }
        }
    }
    // When bytes covers the whole image, the result is cut back to exactly bytes; otherwise the
    // larger minimal image is kept.
    data.resize(bytes < offset + stride ? data.size() : bytes);
    return data;
}

// An IEEE 488.2 definite-length block: #, the digit count of the length, the length, the data and
// a newline, so 1086 bytes of data give #41086 followed by the data. shortBlock declares twice the
// real length, so the data ends before the count it announces.
std::string SimAnalyser::block(const std::string& data, bool shortBlock) {
    const std::string length = std::to_string(shortBlock ? data.size() * 2 : data.size());
    std::string out = "#";
    out += std::to_string(length.size());
    out += length;
    out += data;
    out += '\n';
    return out;
}

}  // namespace korvex::test
