#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rf/number_text.h"
#include "rf/zip_reader.h"

namespace korvex {

// For a reader that takes one entry of an archive: the first Touchstone entry read by
// `read(name, text)` where it inflated, as readFirstSnpEntry reads it, and the base names of the
// Touchstone entries after it in `notTaken`, so that the user hears which were left. Those are only
// inflated to be listed; a scan that ends early (damage, the size caps) lists those before. What
// `read` throws reaches the caller as it was thrown; an archive that gives no entry throws why.
template <class Read>
auto readFirstSnpEntryNamingRest(std::string_view bytes, Read&& read, std::vector<std::string>& notTaken) {
    std::optional<std::invoke_result_t<Read&, std::string, std::string_view>> first;
    std::exception_ptr failure;
    const auto stop = forEachSnpEntry(bytes, [&](std::string entry, std::string_view text) {
        if (first) {
            notTaken.push_back(std::move(entry));
            return true;
        }
        try {
            first.emplace(read(std::move(entry), text));
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
        return true;
    });
    if (failure) std::rethrow_exception(failure);
    if (!first) throw Error(stop ? *stop : std::string("no Touchstone file in the archive"));
    return std::move(*first);
}

// What a message adds after the name of the entry taken when others were not: " (first of 3
// entries; not taken: b.s2p, c.s2p)", the first three names and how many more; empty when none
// was left.
std::string entriesNotTakenNote(const std::vector<std::string>& notTaken);

}  // namespace korvex
