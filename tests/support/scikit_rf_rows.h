#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "scratch_folder.h"

namespace korvex::test {

// What `script` (Python that may import scikit-rf; numpy's old `np.complex` is set for it) prints on
// lines starting "row ", without that mark, when run on `arguments`: scikit-rf may print notices of
// its own. Nothing where python3 with scikit-rf is not installed.
inline std::optional<std::vector<std::string>> scikitRfRows(const std::string& script,
                                                            const std::vector<std::string>& arguments) {
    const char* python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (std::system((std::string(python) + " -c 'import skrf' >/dev/null 2>&1").c_str()) != 0)
        return std::nullopt;
    const ScratchFolder folder("korvex_skrf");
    const auto file = folder / "rows.py";
    {
        std::FILE* out = std::fopen(file.c_str(), "w");
        if (!out) return std::vector<std::string>{};
        const std::string text =
            "import warnings; warnings.filterwarnings('ignore')\nimport numpy as np; np.complex = complex\n" +
            script;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    std::string command = std::string(python) + " " + file.string();
    for (const std::string& a : arguments) command += " " + a;
    std::vector<std::string> rows;
    if (std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, pipe))
            if (std::string_view(buf).starts_with("row ")) rows.emplace_back(buf + 4);
        pclose(pipe);
    }
    return rows;
}

}  // namespace korvex::test
