/*
 * Implements the command chains that save S-parameter (Touchstone) files and screen images from
 * ENA- and PNA-class analysers to local files. Each chain tries a fixed series of options in
 * order, either storing a file on an instrument drive and transferring it back or reading the data
 * straight from a query, and moves on when a step fails or the bytes are not of the expected kind.
 * The first usable reply is written through writeLocalFile. Both SnP chains delete the
 * instrument-side file after each transfer. On failure the ENA chains report the last error they
 * met, the PNA chains one tag per option tried, marked with the reason.
 */
#include "instrument/vna_chains.h"

#include <array>
#include <string_view>

#include "instrument/file_content.h"
#include "instrument/local_file.h"
#include "instrument/scpi_block.h"
#include "instrument/scpi_text.h"
#include "rf/number_text.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

using namespace std::chrono_literals;

// Buffer sizes handed to the block reads of each chain; a block can span several reads, its total
// still bounded by kMaxBlockBytes.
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
    // A view over the vector's bytes, one char per byte, valid only while the vector lives
    // unchanged.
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

// A short printable form of unexpected reply bytes, for marks and error texts.
std::string shown(std::string_view bytes, std::size_t limit) {
    std::string text;
    // Cuts to `limit` bytes, trims them and turns every byte outside printable ASCII into '?',
    // e.g. a zero byte.
    for (const char c : trim(bytes.substr(0, limit))) text += (c >= ' ' && c <= '~') ? c : '?';
    return text;
}

ChainReply success(std::optional<std::string> option = std::nullopt) {
    return {true, {}, std::move(option)};
}
ChainReply failure(std::string error) {
    return {false, std::move(error), std::nullopt};
}

// Writes an image under `path`; a BMP bound for a ".png" name is converted rather than written
// under a name that claims another format.
ChainReply writeImage(const std::filesystem::path& path, std::string_view image, const BmpToPng& toPng,
                      const std::string& prefix, std::optional<std::string> option) {
    std::string converted;
    // Only a BMP bound for a .png name is converted; every other pairing is written as it came.
    if (imageKind(image) == ImageKind::bmp && namesPng(path.filename().string())) {
        if (toPng) converted = toPng(image);
        // A missing converter and a failed conversion both leave converted empty and fail the
        // save.
        if (converted.empty())
            return failure(prefix + "the analyser's BMP image could not be converted to PNG");
        image = converted;
    }
    // The target's folder is created here, whereas the SnP saves pass false.
    if (std::string error = writeLocalFile(path, image, true); !error.empty()) return failure(prefix + error);
    return success(std::move(option));
}

}  // namespace

ChainReply saveSnpEna(ScpiSession& session, int numPorts, const std::vector<int>& ports,
                      const std::filesystem::path& path) {
    const std::string type = snpTypeText(numPorts);
    const std::string portList = portListText(ports);
    const std::string ext = numberedExtension(numPorts);
    // The drives are tried in this order, each repeating the whole format, store, error check and
    // transfer sequence.
    static constexpr std::array<std::string_view, 4> kFolders = {"D:", "C:\\TEMP", "E:", "C:"};

    std::string storeError;
    std::optional<std::string> transferError;
    for (std::string_view folder : kFolders) {
        const std::string file = std::string(folder) + "\\korvex_snp" + ext;
        session.write(":MMEM:STOR:SNP:FORM RI");
        session.write(":MMEM:STOR:SNP:TYPE:" + type + " " + portList);
        // The type query's reply is read but not used.
        session.query(":MMEM:STOR:SNP:TYPE:" + type + "?");
        // A store into a folder the analyser lacks is often refused only through its error queue,
        // so the queue is emptied first and read after the store.
        session.write("*CLS");
        // A refused write skips the folder without recording an error.
        if (!session.write(":MMEM:STOR:SNP " + inQuotes(file))) continue;
        // *OPC? makes the store finish before the error queue is read.
        session.query("*OPC?");
        if (const std::optional<std::string> error = session.systemError()) {
            storeError = file + ": " + *error;
            continue;
        }
        session.wait(1000ms);

        // Sent raw with its own line feed, so the write status goes unchecked; readBlock judges
        // what comes back.
        session.transport().write(":MMEM:TRAN? " + inQuotes(file) + "\n");
        const BlockRead block = session.readBlock(kEnaSnpTransferBytes);
        // Deleted before the transfer is judged, whether or not it succeeded.
        session.write(":MMEM:DEL " + inQuotes(file));
        if (!block.fault.empty()) {
            transferError = block.fault;
        } else if (block.data.empty()) {
            // An empty but present transferError means a transfer ran and brought nothing; later
            // folders overwrite it, so only the last outcome is reported.
            transferError = "";
        } else if (!isTouchstoneText(asText(block.data), numPorts)) {
            transferError = "not Touchstone data from " + file + ": " + shown(asText(block.data), 60);
        } else {
            // A local write failure ends the chain at once, as another drive cannot mend it.
            if (std::string error = writeLocalFile(path, asText(block.data), false); !error.empty()) {
                return failure("File write error: " + error);
            }
            return success();
        }
    }
    // No transfer was ever attempted; storeError then holds the error of the last folder refused
    // through the queue, if any.
    if (!transferError)
        return failure(storeError.empty() ? "SNP store failed" : "SNP store failed (" + storeError + ")");
    if (transferError->empty()) return failure("SNP data transfer failed");
    return failure("SNP data transfer failed: " + *transferError);
}

ChainReply saveSnpPna(ScpiSession& session, int numPorts, const std::vector<int>& ports,
                      const std::filesystem::path& path) {
    const std::string portList = portListText(ports);
    const std::string ext = numberedExtension(numPorts);
    std::vector<std::string> tags;
    std::string fault;

    // Data that are not Touchstone move the chain on, with a mark that tells why.
    const auto touchstone = [&](const std::optional<std::vector<std::uint8_t>>& data, std::string_view text) {
        // A fault of the newest read is checked first and marks the newest tag, which exists
        // because a tag is pushed before each read.
        if (!fault.empty()) {
            tags.back() += blockMark(fault);
            return false;
        }
        // Ten bytes or fewer count as no data; readBinary already refuses fewer than 10, so this
        // also drops exactly 10.
        if (!data || data->size() <= 10) return false;
        if (isTouchstoneText(text, numPorts)) return true;
        tags.back() += "(NOT_TOUCHSTONE:" + shown(text, 30) + ")";
        return false;
    };
    // Once the data are right, a local write failure is the user's to see: driving the analyser
    // through more options cannot mend it.
    const auto save = [&](std::string_view bytes) {
        if (std::string error = writeLocalFile(path, bytes, false); !error.empty()) {
            return failure("File write error: " + error);
        }
        return success();
    };

    // The port data straight from the measurement, as a block that usually holds Touchstone text.
    tags.push_back("CALC:DATA:SNP:PORT?(" + inQuotes(portList) + ")");
    auto data = session.readBinary(":CALC:DATA:SNP:PORT? " + inQuotes(portList), kPnaPortDataBytes, &fault);
    if (data) {
        // The port data may carry an inner block header within the outer block; it is skipped
        // before the Touchstone check.
        const BlockLayout inner = inspectBlock(*data);
        const std::string_view text = asText(*data).substr(inner.hasHeader ? inner.dataOffset : 0);
        // This text is taken as Latin-1 and written as UTF-8, while the file-based options below
        // write their bytes unchanged.
        if (touchstone(data, text)) return save(latin1ToUtf8(text));
    } else if (!fault.empty()) {
        tags.back() += blockMark(fault);
    }

    struct StoreOption {
        std::string tag;
        std::string file;
        std::string_view transfer;
    };
    // Three drives read back by MMEM:TRAN? and one by MMEM:DATA? under a second name; with the
    // quoted port query before and the unquoted one after, these make the 6 options of the final
    // message.
    const std::array<StoreOption, 4> storeOptions = {{
        {"MMEM:STOR:SNP+TRAN?(D:)", "D:\\korvex_snp" + ext, ":MMEM:TRAN? "},
        {"MMEM:STOR:SNP+TRAN?(E:)", "E:\\korvex_snp" + ext, ":MMEM:TRAN? "},
        {"MMEM:STOR:SNP+TRAN?(C:\\TEMP)", "C:\\TEMP\\korvex_snp" + ext, ":MMEM:TRAN? "},
        {"MMEM:STOR:SNP+DATA?(D:)", "D:\\korvex_snp2" + ext, ":MMEM:DATA? "},
    }};
    for (const StoreOption& option : storeOptions) {
        tags.push_back(option.tag);
        // A refused store leaves its tag unmarked and moves on.
        if (!session.write(":MMEM:STOR:SNP " + inQuotes(option.file))) continue;
        session.query("*OPC?");
        session.wait(3000ms);
        data = session.readBinary(std::string(option.transfer) + inQuotes(option.file), kPnaFileTransferBytes,
                                  &fault);
        session.write(":MMEM:DEL " + inQuotes(option.file));
        // With no data the view is empty, and touchstone decides on the fault or the missing data
        // alone.
        if (touchstone(data, data ? asText(*data) : std::string_view())) return save(asText(*data));
    }

    tags.push_back("CALC:DATA:SNP:PORT?(unquoted)");
    // The same query as the first, port list unquoted; this reply is checked without skipping an
    // inner header.
    data = session.readBinary(":CALC:DATA:SNP:PORT? " + portList, kPnaPortDataBytes, &fault);
    if (touchstone(data, data ? asText(*data) : std::string_view())) return save(asText(*data));

    return failure("PNA SNP: all 6 options failed → " + joinTags(tags));
}

ChainReply getImageEna(ScpiSession& session, const std::filesystem::path& path, const BmpToPng& toPng) {
    // PNG names first, then BMP names, over the same drives; the C: root is tried only for BMP.
    static constexpr std::array<std::string_view, 7> kFiles = {
        "D:\\korvex_cap.png",       "C:\\TEMP\\korvex_cap.png", "E:\\korvex_cap.png", "D:\\korvex_cap.bmp",
        "C:\\TEMP\\korvex_cap.bmp", "E:\\korvex_cap.bmp",       "C:\\korvex_cap.bmp"};
    std::string lastError;
    std::optional<std::vector<std::uint8_t>> image;
    for (std::string_view fileView : kFiles) {
        const std::string file(fileView);
        // Single quotes here, where the SnP chains use double quotes.
        if (!session.write(":MMEM:STOR:IMAG '" + file + "'")) {
            lastError = "STOR:IMAG failed for " + file;
            continue;
        }
        session.wait(2000ms);
        session.transport().write(":MMEM:TRAN? '" + file + "'\n");
        BlockRead block = session.readBlock(kEnaImageTransferBytes);
        // A failed or empty first read is reported by its status; only the last file's error
        // reaches the final message.
        if (block.firstStatus < 0 || block.firstCount == 0) {
            lastError = "Read failed (status " + std::to_string(block.firstStatus) + ")";
            continue;
        }
        if (!block.fault.empty()) {
            lastError = "Bad block from " + file + ": " + block.fault;
            continue;
        }
        // 100 bytes or fewer are taken as no image.
        if (block.data.size() <= 100) {
            lastError = "Empty image from " + file;
            continue;
        }
        if (imageKind(asText(block.data)) == ImageKind::none) {
            lastError = "Not an image from " + file + ": " + shown(asText(block.data), 60);
            continue;
        }
        image = std::move(block.data);
        break;
    }
    if (!image) return failure("Image transfer failed: " + lastError);
    return writeImage(path, asText(*image), toPng, "File write error: ", std::nullopt);
}

ChainReply getImagePna(ScpiSession& session, const std::filesystem::path& path, const BmpToPng& toPng) {
    std::vector<std::string> tags;
    std::optional<std::vector<std::uint8_t>> data;
    std::string fault;

    // A store command is only trusted when it left nothing in the instrument's error queue.
    const auto storeOk = [&](const std::string& command) {
        session.write(command);
        // The write's own status is not used; only the error queue decides.
        const std::optional<std::string> error = session.systemError();
        if (!error) return true;
        tags.back() += "(STOR_ERR:" + *error + ")";
        return false;
    };
    // Leaves `data` holding a known image kind or empty, marking the newest tag with the reason: a
    // block fault, emptyMark for no reply, or bytes of no known image kind.
    const auto readInto = [&](const std::string& command, std::size_t bytes, std::string_view emptyMark) {
        data = session.readBinary(command, bytes, &fault);
        if (!fault.empty()) {
            tags.back() += blockMark(fault);
        } else if (!data) {
            tags.back() += emptyMark;
        } else if (imageKind(asText(*data)) == ImageKind::none) {
            tags.back() += "(NOT_IMAGE:" + shown(asText(*data), 30) + ")";
            data.reset();
        }
    };

    // A display update and half a second's pause come before every option.
    session.write(":DISP:UPD");
    session.wait(500ms);

    // Options 1 and 2 read the screen dump directly, as BMP then as PNG; their empty mark is empty
    // text, so an empty reply leaves the tag unmarked.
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
    // Each later stage runs only while no image has been found, so the first success skips the
    // rest.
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
            // Option 7 reads its stored file back with MMEM:DATA? rather than MMEM:TRAN?.
            readInto(":MMEM:DATA? " + file, kDefaultBinaryBufferBytes, "(DATA_EMPTY)");
        }
    }

    for (std::string_view drive : {"D", "E"}) {
        if (data) break;
        tags.push_back("opt" + std::string(drive == "D" ? "8" : "9") + ":HCOP_FILE+IMME+TRAN_" +
                       std::string(drive));
        const std::string file = inQuotes(std::string(drive) + ":\\korvex_hcop.bmp");
        session.write(":HCOP:FILE " + file);
        // HCOP:FILE names the target without a check; only HCOP:IMME is checked through the error
        // queue.
        if (storeOk(":HCOP:IMME")) {
            session.wait(4000ms);
            readInto(":MMEM:TRAN? " + file, kDefaultBinaryBufferBytes, "(TRAN_EMPTY)");
        }
    }

    if (!data) {
        tags.push_back("opt10:HCOP_SDUM_BMP_5s");
        session.write(":HCOP:SDUM:DATA:FORM BMP");
        session.wait(500ms);
        // The query goes out here once and, after the 5 s pause, again inside readInto, which
        // reads with the larger kPnaLastImageBytes buffer.
        session.transport().write(":HCOP:SDUM:DATA?\n");
        session.wait(5000ms);
        readInto(":HCOP:SDUM:DATA?", kPnaLastImageBytes, "(EMPTY)");
    }

    if (!data) return failure("PNA image failed: " + joinTags(tags));
    // The last tag names the option that succeeded, since readInto adds no mark on success, and it
    // becomes the reply's option text.
    return writeImage(path, asText(*data), toPng, "write: ", tags.back());
}

}  // namespace korvex
