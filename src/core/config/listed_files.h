#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rf/rf_file.h"
#include "rf/ways_in.h"

namespace korvex {

// A data set that no listed path gives back as it stands.
struct NotKeptSet {
    std::string name;
    // The archive's file name for a set read from an archive; empty for a set read from no file.
    std::string archive;
    // Why a listed path does not give the set back (the file is gone, or its name is one a
    // configuration's files are not read from); empty for the two cases above.
    std::string cause;
    // A set the column's own state decides on and does not give back (see listedFilesOf).
    bool notInCircuit = false;
};

// Why Cfg. Load would not read a listed path, or nothing: "no such file", or the name rule's cause
// (rf/ways_in.h) of the way the path is read by (a data file, or a de-embedding fixture). One rule
// for the save that lists the path and the load that reads it.
std::optional<std::string> listedPathCause(const std::string& path, Intake way = Intake::listedFiles);

// The file list of a configuration ("loadedFiles"): the paths that give back the chart's sets in
// their order, and the sets that cannot be kept.
struct ListedFiles {
    std::vector<std::string> paths;
    std::vector<NotKeptSet> notKept;
};

// A set read from a file is listed by its path. The sets of one read of an archive are listed by
// the archive's path, once, where all of them stand together in the order the archive gave them:
// that is what reading the archive gives back; a set of a read that does not so stand is not kept.
// A set that no path gives back is not kept. A listed path that Cfg. Load would not read
// (listedPathCause) stays listed, and its sets are named with the cause.
// Where `keptOtherwise` is given, the column's own state decides what its load shows (a simulator's
// load shows the sets of its circuit only, from the data its snapshot holds): no path is listed, and
// a set it does not keep is named "not in the circuit", read from a file or not.
ListedFiles listedFilesOf(const std::vector<RFFilePtr>& sets,
                          const std::function<bool(const RFFile&)>& keptOtherwise = {});

// The de-embedding fixtures a configuration keeps (empty paths stand for rows without one) that
// Cfg. Load would not read again, each named with why, as a set is: the fixture is kept by its path
// alone, and a file deleted since Apply would otherwise be saved without a word.
std::vector<NotKeptSet> fixturesNotKept(const std::vector<std::string>& fixturePaths);

// "not kept: a.csv (read from no file); d.s2p (not in the circuit); b.s2p of pair.zip (...);
// c.s2p (no such file)", or empty when every set is kept.
std::string notKeptText(const std::vector<NotKeptSet>& sets);

}  // namespace korvex
