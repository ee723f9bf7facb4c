// The chart screen's CSV opening and Touchstone saving.
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "chart/rf_graph_screen_state.h"
#include "instrument/local_file.h"
#include "platform/file_dialogs.h"
#include "rf/circuit_comment_block.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"
#include "rf/snp_save_names.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_writer.h"

namespace korvex {

namespace {

bool contains(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

void writeOrThrow(const QString& path, const std::string& text) {
    const std::string error = writeLocalFile(pathFromUtf8(path.toStdString()), text, false);
    if (!error.empty()) throw Error(error);
}

}  // namespace

std::pair<std::string, std::string> RFGraphScreenState::_buildSnPContent(const RFFile& file) const {
    std::string description;
    if (config_.toolsMode && (contains(file.name, "Sim_Result") || contains(file.name, "Tools_Sim"))) {
        if (config_.simResultComments) description = config_.simResultComments();
        if (description.empty()) description = _buildCircuitMatchingCommentBlock(config_.circuitBlocks);
    } else if (config_.toolsMode) {
        description = _buildCircuitMatchingCommentBlock(config_.circuitBlocks);
    }
    return korvex::_buildSnPContent(file, description);
}

void RFGraphScreenState::_saveToSnP(const RFFilePtr& file) {
    if (!file || file->s2pData.empty()) return;
    QPointer<RFGraphScreenState> guard(this);
    try {
        const auto [text, extension] = _buildSnPContent(*file);
        const QString ext = QString::fromStdString(extension);
        const QString suggestion = QString::fromStdString(suggestedSnpFileName(file->name, extension));
        const QString path =
            FileDialogs::saveFile(dialogParent_, "Save Result", suggestion, ext.mid(1) + " (*" + ext + ")");
        if (!guard || path.isEmpty()) return;
        writeOrThrow(path, text);
        showMessage("Saved to " + path, 0xFF323232, 2000);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Save Error: " << e.what();
        if (guard) showMessage(QString("Error saving file: ") + e.what(), 0xFF323232, 2000);
    }
}

void RFGraphScreenState::_saveAllCheckedToSnP() {
    std::vector<RFFilePtr> checked;
    for (const auto& f : files)
        if (f->isVisible && !f->s2pData.empty()) checked.push_back(f);
    if (checked.empty()) {
        showMessage("No files to save. Check the checkboxes.", 0xFF323232, 2000);
        return;
    }
    QPointer<RFGraphScreenState> guard(this);
    const QString folder = FileDialogs::folder(dialogParent_, "Select Save Folder");
    if (!guard || folder.isEmpty()) return;

    // Texts first, so that the names of one save are numbered over the sets that can be written.
    struct Pending {
        std::string setName;
        std::string text;
        QString path;
    };
    std::vector<Pending> pending;
    std::vector<std::string> names, extensions;
    for (const auto& f : checked) {
        try {
            auto [text, extension] = _buildSnPContent(*f);
            pending.push_back({f->name, std::move(text), {}});
            names.push_back(f->name);
            extensions.push_back(std::move(extension));
        } catch (const std::exception& e) {
            qDebug().noquote() << QString::fromStdString("Save error for " + f->name + ": ") << e.what();
        }
    }
    const auto fileNames = folderSaveFileNames(names, extensions);
    QStringList existing;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        pending[i].path = QDir(folder).filePath(QString::fromStdString(fileNames[i]));
        if (QFileInfo::exists(pending[i].path)) existing << QString::fromStdString(fileNames[i]);
    }
    bool replace = true;
    if (!existing.isEmpty()) {
        const QString list =
            existing.size() > 8 ? existing.mid(0, 8).join("\n") + "\n..." : existing.join("\n");
        replace = FileDialogs::confirm(dialogParent_, "Replace files?",
                                       QString("%1 file(s) already exist in %2:\n%3\n\nReplace them?")
                                           .arg(existing.size())
                                           .arg(folder, list));
        if (!guard) return;
    }
    int count = 0;
    for (const auto& p : pending) {
        if (!replace && QFileInfo::exists(p.path)) continue;
        try {
            writeOrThrow(p.path, p.text);
            ++count;
        } catch (const std::exception& e) {
            qDebug().noquote() << QString::fromStdString("Save error for " + p.setName + ": ") << e.what();
        }
    }
    showMessage(QString("Saved %1 file(s) to %2").arg(count).arg(folder), 0xFF323232, 3000);
}

void RFGraphScreenState::_loadCsvFile() {
    if (isLoading) return;
    isLoading = true;
    emit changed();
    QPointer<RFGraphScreenState> guard(this);
    try {
        const QString path = FileDialogs::openFile(dialogParent_, "Open CSV", {"CSV (*.csv)"});
        if (!guard) return;
        if (!path.isEmpty()) {
            // Instrument exports that are not UTF-8 are read as Latin-1 rather than refused.
            const std::string text = textFromFileBytes(readFileBytes(path.toStdString()));
            const std::string name = QFileInfo(path).fileName().toStdString();
            auto set = _parseCsvToRfFile(text, name);
            if (!set || set->s2pData.empty()) set = _parseSpreadSheetCsvToRfFile(text, name);
            if (!set) {
                showMessage("Failed to open CSV.", 0xFF323232, 2000);
            } else {
                auto file = makeRFFile(std::move(*set));
                files.push_back(file);
                if (file->tableHeaders) chartType = ChartType::table;
                _updateGlobalState(true);
                _applyYScale();
                zoomMarkers.clear();
                savedFreqView.reset();
                emit changed();
                showMessage("Loaded CSV: " + QString::fromStdString(file->name), 0xFF323232, 2000);
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Open CSV Error: " << e.what();
        if (guard) showMessage(QString("Open CSV failed: ") + e.what(), 0xFF323232, 2000);
    }
    if (guard && attached_) {
        isLoading = false;
        emit changed();
    }
}

}  // namespace korvex
