/*
 * Loads Touchstone sets into the chart state, either one picked in a file dialog or a list of
 * paths handed over from outside. A single file's bytes are decoded to text and parsed with
 * _parseSnpContent, and a zip archive is read whole and split into sets by readChartTouchstoneZip.
 * Parsed sets go through addFile, which updates the rest of the chart state. Files picked in the
 * dialog must match the type of the first loaded set that is not a simulation result, and any
 * exception is shown in the message bar.
 */
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

#include "chart/rf_graph_screen_state.h"
#include "platform/dialog_recentring.h"
#include "rf/number_text.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_reader.h"

namespace korvex {

namespace {

// The text after the last dot, lower-cased, or an empty string when there is no dot: "a.b.S2P"
// gives "s2p".
QString extensionOf(const QString& name) {
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Throws Error when the file cannot be opened, so callers must run inside a try block.
QByteArray readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error("cannot read " + path.toStdString());
    return f.readAll();
}

// Passed to the parsers as the sink for their diagnostic lines, which go to the debug log only.
void logDiagnostic(std::string_view line) {
    qDebug().noquote() << QString::fromUtf8(line.data(), line.size());
}

// A set with no points counts as 0 ports; otherwise the count comes from the number of values in
// its first point.
int portCountOfSet(const RFFile& f) {
    return f.s2pData.empty() ? 0 : portCountOf(f.s2pData.front().sParams.size());
}

}  // namespace

// Returns nullopt for a .zip name so that archives only ever go through the zip path.
std::optional<RFFile> RFGraphScreenState::_parseSnpFile(const QString& path) {
    const QString base = QFileInfo(path).fileName();
    if (base.toLower().endsWith(".zip")) return std::nullopt;
    // Instrument files often carry a bare Latin-1 "°" or "µ": decode those instead of failing.
    const std::string text = textFromFileBytes(readFileBytes(path.toStdString()));
    return _parseSnpContent(base.toStdString(), text, logDiagnostic);
}

std::vector<RFFile> RFGraphScreenState::_parseSnpFilesFromZip(const QString& path) {
    const QByteArray bytes = readWhole(path);
    // Entries are inflated and read one at a time; the ones read before a failure are kept.
    ZipTouchstoneRead read = readChartTouchstoneZip(std::string_view(bytes.constData(), bytes.size()));
    for (const auto& problem : read.problems) logDiagnostic("Parse Error: " + problem);
    return std::move(read.files);
}

// The isLoading flag stops a second dialog from opening while one is shown.
void RFGraphScreenState::_loadFile() {
    if (isLoading) return;
    isLoading = true;
    emit changed();
    // The dialog runs its own event loop, and the state may be destroyed before it returns; the
    // guard detects this, and the method then stops without touching members.
    QPointer<RFGraphScreenState> guard(this);
    const QString path = withResizedDialog([this] {
        QFileDialog dlg(dialogParent_, "Open", QString(),
                        "Touchstone (*.s1p *.s2p *.s3p *.s4p *.s5p *.s6p *.txt *.zip)");
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilters({"S-parameter files (*.s1p *.s2p *.s3p *.s4p *.s5p *.s6p *.txt *.zip)",
                            "s1p (*.s1p)", "s2p (*.s2p)", "s3p (*.s3p)", "s4p (*.s4p)", "s5p (*.s5p)",
                            "s6p (*.s6p)", "txt (*.txt)", "zip (*.zip)"});
        // An empty string means the dialog was cancelled or nothing was selected.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                                 : QString();
    });
    if (!guard) return;
    if (!path.isEmpty()) _loadPickedFile(path);
    // The flag is only cleared, and the change only announced, while the state is attached.
    if (attached_) {
        isLoading = false;
        emit changed();
    }
}

// Any failure while reading or parsing is caught below and shown as a grey message, not passed on
// to the caller.
void RFGraphScreenState::_loadPickedFile(const QString& path) {
    try {
        const QString base = QFileInfo(path).fileName();
        const QString selected = extensionOf(base);

        // The first loaded set that is not a simulation result decides what may follow.
        const RFFile* reference = nullptr;
        for (const auto& f : files) {
            if (f->name.find("Sim_Result") == std::string::npos &&
                f->name.find("Matched_Sim") == std::string::npos) {
                reference = f.get();
                break;
            }
        }
        const QString loaded = reference ? extensionOf(QString::fromStdString(reference->name)) : QString();
        // Zip and txt picks are always allowed, and a CSV reference allows any type here (its port
        // count is checked further down). Otherwise the extensions must be equal: with a.s2p
        // loaded, b.s4p is refused, and c.zip passes.
        if (reference && selected != "zip" && selected != "txt" && loaded != "csv" && loaded != selected) {
            showMessage("Same file type required! (Opened: ." + loaded + ", Selected: ." + selected + ")",
                        0xFFF44336, 2000);
            return;
        }

        if (base.toLower().endsWith(".zip")) {
            auto sets = _parseSnpFilesFromZip(path);
            if (sets.empty()) {
                showMessage("No S-parameter files in zip.", 0xFF323232, 2000);
                return;
            }
            // Zip entries keep no path: there is no file of their own to restore them from.
            for (auto& s : sets) addFile(makeRFFile(std::move(s)));
            if (config_.onFileLoaded) config_.onFileLoaded();
            showMessage(QString("Loaded %1 file(s) from zip.").arg(sets.size()), 0xFF323232, 2000);
            return;
        }

        auto set = _parseSnpFile(path);
        if (!set) return;
        // A CSV reference only accepts a set with the same port count, and this is checked only
        // when both sets have points.
        if (reference && loaded == "csv" && !reference->s2pData.empty() && !set->s2pData.empty()) {
            const int refPorts = portCountOfSet(*reference), newPorts = portCountOfSet(*set);
            if (refPorts != newPorts) {
                showMessage(QString("Same port count required! (Opened CSV: %1-port, Selected: %2-port)")
                                .arg(refPorts)
                                .arg(newPorts),
                            0xFFF44336, 2000);
                return;
            }
        }
        // The full path lets a saved configuration open the same file again.
        set->path = path.toStdString();
        addFile(makeRFFile(std::move(*set)));
        if (config_.onFileLoaded) config_.onFileLoaded();
    } catch (const std::exception& e) {
        const QString text = QString("Error loading file: ") + e.what();
        qDebug().noquote() << text;
        showMessage(text, 0xFF323232, 2000);
    }
}

}  // namespace korvex

namespace korvex {

// Loads without the dialog's same-type and CSV port checks, and without calling onFileLoaded.
// Names with any other extension are skipped without a message.
void RFGraphScreenState::_loadFileFromPath(const QString& path) {
    const QString ext = extensionOf(path);
    // Matches s1p through s9p and s10p.
    static const QRegularExpression numbered("^s([1-9]|10)p$");
    if (ext != "snp" && ext != "zip" && ext != "txt" && !numbered.match(ext).hasMatch()) return;
    if (ext == "zip") {
        auto sets = _parseSnpFilesFromZip(path);
        for (auto& s : sets) addFile(makeRFFile(std::move(s)));
        if (!sets.empty())
            showMessage(QString("Loaded %1 file(s) from zip.").arg(sets.size()), 0xFF323232, 2000);
        return;
    }
    auto set = _parseSnpFile(path);
    if (!set) return;
    set->path = path.toStdString();
    addFile(makeRFFile(std::move(*set)));
}

void RFGraphScreenState::handleSharedPaths(const QStringList& paths) {
    try {
        for (const QString& p : paths) _loadFileFromPath(p);
    } catch (const std::exception& e) {
        // A path that cannot be read ends the run; the paths after it are not loaded.
        qDebug().noquote() << "Error loading file: " << e.what();
    }
}

}  // namespace korvex
