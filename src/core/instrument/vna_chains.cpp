#include "instrument/vna_chains.h"

#include <array>
#include <string_view>

#include "instrument/local_file.h"
#include "instrument/scpi_block.h"
#include "instrument/scpi_text.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kEnaSnpTransferBytes = 2097152;
constexpr std::size_t kEnaImageTransferBytes = 4194304;
constexpr std::size_t kPnaPortDataBytes = 8388608;
constexpr std::size_t kPnaFileTransferBytes = 4194304;
constexpr std::size_t kPnaLastImageBytes = 8388608;

// A data read that failed because its block was malformed, told apart from one that was empty.
std::string blockMark(const std::string& fault) {
    return "(BLOCK_ERR:" + fault + ")";
}

std::string inQuotes(std::string_view text) {
    std::string quotedText;
    quotedText.reserve(text.size() + 2);
    quotedText += '"';
    quotedText += text;
    quotedText += '"';
    return quotedText;
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string joinTags(const std::vector<std::string>& tags) {
    std::string text;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (i > 0) text += " | ";
        text += tags[i];
    }
    return text;
}

ChainReply success(std::optional<std::string> option = std::nullopt) {
    return {true, {}, std::move(option)};
}
ChainReply failure(std::string error) {
    return {false, std::move(error), std::nullopt};
}

}  // namespace

ChainReply saveSnpEna(ScpiSession& session, int numPorts, const std::vector<int>& ports,
                      const std::filesystem::path& path) {
    const std::string type = snpTypeText(numPorts);
    const std::string portList = portListText(ports);
    const std::string ext = snpExtension(numPorts);
    static constexpr std::array<std::string_view, 4> kFolders = {"D:", "C:\\TEMP", "E:", "C:"};

    std::optional<std::string> stored;
    for (std::string_view folder : kFolders) {
        const std::string file = std::string(folder) + "\\korvex_snp" + ext;
        session.write(":MMEM:STOR:SNP:FORM RI");
        session.write(":MMEM:STOR:SNP:TYPE:" + type + " " + portList);
        session.query(":MMEM:STOR:SNP:TYPE:" + type + "?");
        if (session.write(":MMEM:STOR:SNP " + inQuotes(file))) {
            session.query("*OPC?");
            session.wait(1000ms);
            stored = file;
            break;
        }
    }
    if (!stored) return failure("SNP store failed");

    session.transport().write(":MMEM:TRAN? " + inQuotes(*stored) + "\n");
    const BlockRead block = session.readBlock(kEnaSnpTransferBytes);
    session.write(":MMEM:DEL " + inQuotes(*stored));
    if (!block.fault.empty()) return failure("SNP data transfer failed: " + block.fault);
    if (block.data.empty()) return failure("SNP data transfer failed");
    if (std::string error = writeLocalFile(path, asText(block.data), false); !error.empty()) {
        return failure("File write error: " + error);
    }
    return success();
}

ChainReply saveSnpPna(ScpiSession& session, int numPorts, const std::vector<int>& ports,
                      const std::filesystem::path& path) {
    const std::string portList = portListText(ports);
    const std::string ext = snpExtension(numPorts);
    std::vector<std::string> tags;
    std::string fault;

    // The port data straight from the measurement, as a block that usually holds Touchstone text.
    tags.push_back("CALC:DATA:SNP:PORT?(" + inQuotes(portList) + ")");
    auto data = session.readBinary(":CALC:DATA:SNP:PORT? " + inQuotes(portList), kPnaPortDataBytes, &fault);
    if (!fault.empty()) tags.back() += blockMark(fault);
    if (data && data->size() > 10) {
        const BlockLayout inner = inspectBlock(*data);
        const std::string_view text = asText(*data).substr(inner.hasHeader ? inner.dataOffset : 0);
        if (!trim(text).empty() && writeLocalFile(path, latin1ToUtf8(text), false).empty()) return success();
        if (writeLocalFile(path, asText(*data), false).empty()) return success();
    }

    struct StoreOption {
        std::string tag;
        std::string file;
        std::string_view transfer;
    };
    const std::array<StoreOption, 4> storeOptions = {{
        {"MMEM:STOR:SNP+TRAN?(D:)", "D:\\korvex_snp" + ext, ":MMEM:TRAN? "},
        {"MMEM:STOR:SNP+TRAN?(E:)", "E:\\korvex_snp" + ext, ":MMEM:TRAN? "},
        {"MMEM:STOR:SNP+TRAN?(C:\\TEMP)", "C:\\TEMP\\korvex_snp" + ext, ":MMEM:TRAN? "},
        {"MMEM:STOR:SNP+DATA?(D:)", "D:\\korvex_snp2" + ext, ":MMEM:DATA? "},
    }};
    for (const StoreOption& option : storeOptions) {
        tags.push_back(option.tag);
        if (!session.write(":MMEM:STOR:SNP " + inQuotes(option.file))) continue;
        session.query("*OPC?");
        session.wait(3000ms);
        data = session.readBinary(std::string(option.transfer) + inQuotes(option.file), kPnaFileTransferBytes,
                                  &fault);
        session.write(":MMEM:DEL " + inQuotes(option.file));
        if (!fault.empty()) tags.back() += blockMark(fault);
        if (data && writeLocalFile(path, asText(*data), false).empty()) return success();
    }

    tags.push_back("CALC:DATA:SNP:PORT?(unquoted)");
    data = session.readBinary(":CALC:DATA:SNP:PORT? " + portList, kPnaPortDataBytes, &fault);
    if (!fault.empty()) tags.back() += blockMark(fault);
    if (data && data->size() > 10 && writeLocalFile(path, asText(*data), false).empty()) return success();

    return failure("PNA SNP: all 6 options failed → " + joinTags(tags));
}

ChainReply getImageEna(ScpiSession& session, const std::filesystem::path& path) {
    static constexpr std::array<std::string_view, 7> kFiles = {
        "D:\\korvex_cap.png",       "C:\\TEMP\\korvex_cap.png", "E:\\korvex_cap.png", "D:\\korvex_cap.bmp",
        "C:\\TEMP\\korvex_cap.bmp", "E:\\korvex_cap.bmp",       "C:\\korvex_cap.bmp"};
    std::string lastError;
    std::optional<std::vector<std::uint8_t>> image;
    for (std::string_view fileView : kFiles) {
        const std::string file(fileView);
        if (!session.write(":MMEM:STOR:IMAG '" + file + "'")) {
            lastError = "STOR:IMAG failed for " + file;
            continue;
        }
        session.wait(2000ms);
        session.transport().write(":MMEM:TRAN? '" + file + "'\n");
        BlockRead block = session.readBlock(kEnaImageTransferBytes);
        if (block.firstStatus < 0 || block.firstCount == 0) {
            lastError = "Read failed (status " + std::to_string(block.firstStatus) + ")";
            continue;
        }
        if (!block.fault.empty()) {
            lastError = "Bad block from " + file + ": " + block.fault;
            continue;
        }
        if (block.data.size() > 100) {
            image = std::move(block.data);
            break;
        }
        lastError = "Empty image from " + file;
    }
    if (!image) return failure("Image transfer failed: " + lastError);
    if (std::string error = writeLocalFile(path, asText(*image), true); !error.empty()) {
        return failure("File write error: " + error);
    }
    return success();
}

ChainReply getImagePna(ScpiSession& session, const std::filesystem::path& path) {
    std::vector<std::string> tags;
    std::optional<std::vector<std::uint8_t>> data;
    std::string fault;

    // A store command is only trusted when it left nothing in the instrument's error queue.
    const auto storeOk = [&](const std::string& command) {
        session.write(command);
        const std::optional<std::string> error = session.systemError();
        if (!error) return true;
        tags.back() += "(STOR_ERR:" + *error + ")";
        return false;
    };
    const auto readInto = [&](const std::string& command, std::size_t bytes, std::string_view emptyMark) {
        data = session.readBinary(command, bytes, &fault);
        if (!fault.empty()) {
            tags.back() += blockMark(fault);
        } else if (!data) {
            tags.back() += emptyMark;
        }
    };

    session.write(":DISP:UPD");
    session.wait(500ms);

    for (std::string_view format : {"BMP", "PNG"}) {
        tags.push_back("opt" + std::string(format == "BMP" ? "1" : "2") + ":HCOP:SDUM:DATA?(" +
                       std::string(format) + ")");
        session.write(":HCOP:SDUM:DATA:FORM " + std::string(format));
        session.wait(300ms);
        readInto(":HCOP:SDUM:DATA?", kDefaultBinaryBufferBytes, "");
        if (data) break;
    }

    struct StoreOption {
        std::string_view tag;
        std::string_view file;
    };
    static constexpr std::array<StoreOption, 4> kStoreOptions = {{
        {"opt3:STOR_IMAG_D_BMP", "D:\\korvex_pna.bmp"},
        {"opt4:STOR_IMAG_D_PNG", "D:\\korvex_pna.png"},
        {"opt5:STOR_IMAG_E_BMP", "E:\\korvex_pna.bmp"},
        {"opt6:STOR_IMAG_C_BMP", "C:\\korvex_pna.bmp"},
    }};
    for (std::size_t i = 0; i < kStoreOptions.size() && !data; ++i) {
        tags.push_back(std::string(kStoreOptions[i].tag) + "+TRAN?");
        const std::string file = inQuotes(kStoreOptions[i].file);
        if (!storeOk(":MMEM:STOR:IMAG " + file)) continue;
        session.wait(4000ms);
        readInto(":MMEM:TRAN? " + file, kDefaultBinaryBufferBytes, "(TRAN_EMPTY)");
    }

    if (!data) {
        tags.push_back("opt7:STOR_IMAG+DATA?");
        const std::string file = inQuotes("D:\\korvex_pna2.bmp");
        if (storeOk(":MMEM:STOR:IMAG " + file)) {
            session.wait(4000ms);
            readInto(":MMEM:DATA? " + file, kDefaultBinaryBufferBytes, "(DATA_EMPTY)");
        }
    }

    for (std::string_view drive : {"D", "E"}) {
        if (data) break;
        tags.push_back("opt" + std::string(drive == "D" ? "8" : "9") + ":HCOP_FILE+IMME+TRAN_" +
                       std::string(drive));
        const std::string file = inQuotes(std::string(drive) + ":\\korvex_hcop.bmp");
        session.write(":HCOP:FILE " + file);
        if (storeOk(":HCOP:IMME")) {
            session.wait(4000ms);
            readInto(":MMEM:TRAN? " + file, kDefaultBinaryBufferBytes, "(TRAN_EMPTY)");
        }
    }

    if (!data) {
        tags.push_back("opt10:HCOP_SDUM_BMP_5s");
        session.write(":HCOP:SDUM:DATA:FORM BMP");
        session.wait(500ms);
        session.transport().write(":HCOP:SDUM:DATA?\n");
        session.wait(5000ms);
        readInto(":HCOP:SDUM:DATA?", kPnaLastImageBytes, "(EMPTY)");
    }

    if (!data) return failure("PNA image failed: " + joinTags(tags));
    if (std::string error = writeLocalFile(path, asText(*data), true); !error.empty()) {
        return failure("write: " + error);
    }
    return success(tags.back());
}

}  // namespace korvex
