#pragma once

#include <QString>

namespace korvex {

class RFGraphScreenState;

// The marker functions of the control bar that read or write files: the markers JSON ("Save Mkr",
// "Open Mkr") and the marker-value CSV ("Mkr2CSV"). Each reports its outcome as a transient message;
// saves are atomic and the save dialog asks before replacing a file.
void _saveMarkersToJson(RFGraphScreenState* state);
void _openMarkersFromJson(RFGraphScreenState* state);
// "Open Mkr" once the file is picked: read and checked on a worker, the markers kept that lie within
// the loaded data, and the outcome (or the cause of a refusal) said when the read ends.
void _loadMarkersFile(RFGraphScreenState* state, const QString& path);
// "Mkr2CSV": once the file is named and no load of sets is under way, the rows are taken as the table
// orders them, their values read and the file written on a worker, and the outcome said when it ends.
void _saveMarkersToCsv(RFGraphScreenState* state);

// The control bar's marker functions by name: "multi", "open", "save", "csv".
void runMarkerFunction(RFGraphScreenState* state, const QString& what);

}  // namespace korvex
