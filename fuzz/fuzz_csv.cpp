// The S-parameter CSV reader (long and wide layouts) and the spreadsheet reader on fuzzed text.
#include <exception>

#include "fuzz_input.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const std::string_view text = fuzz::bytesOf(data, size);
    try {
        if (auto f = _parseCsvToRfFile(text, "fuzz.csv")) {
            for (std::size_t i = 1; i < f->s2pData.size(); ++i) {
                if (f->s2pData[i].freq < f->s2pData[i - 1].freq) std::terminate();
            }
        }
    } catch (const Error&) {
    }
    try {
        (void)_parseSpreadSheetCsvToRfFile(text, "fuzz.csv");
    } catch (const Error&) {
    }
    (void)_parseCsvLine(text.substr(0, text.find('\n')));
    return 0;
}
