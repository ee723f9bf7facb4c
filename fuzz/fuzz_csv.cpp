// The chart's Open CSV on fuzzed file content, through the call the program makes (readCsvFile):
// the files' gate, the text decoding, the S-parameter layouts and the table. What it reads is either
// a table or points of one square value count in rising frequency order.
#include <unistd.h>

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_input.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"

namespace {

// One file per process, written again for every input and removed when the process ends.
struct InputFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("korvex_fuzz_csv_" + std::to_string(getpid()) + ".csv"))
            .string();
    ~InputFile() { std::filesystem::remove(path); }
};

const std::string& inputPath() {
    static const InputFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RFFile f;
    try {
        f = readCsvFile(inputPath()).set;
    } catch (const Error&) {
        return 0;
    }
    if (f.isSpreadsheet) {
        if (!f.tableHeaders || !f.tableRows || !f.s2pData.empty()) std::terminate();
        return 0;
    }
    if (f.s2pData.empty()) std::terminate();
    const std::size_t values = f.s2pData.front().sParams.size();
    const auto n = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(values))));
    if (n < 1 || n * n != values) std::terminate();
    for (std::size_t i = 0; i < f.s2pData.size(); ++i) {
        if (f.s2pData[i].sParams.size() != values) std::terminate();
        if (i > 0 && f.s2pData[i].freq < f.s2pData[i - 1].freq) std::terminate();
    }
    return 0;
}
