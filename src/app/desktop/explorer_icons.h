#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace korvex {

// The explorer's row icons, drawn so that they need no image files.
enum class ExplorerIcon { folder, zip, chart, tune, image, pdf, settings, table, file, back, newFolder };

// The icon a file row shows, by its lower-cased name's ending (first match wins).
ExplorerIcon explorerFileIcon(const QString& name);

QPixmap explorerIconPixmap(ExplorerIcon icon, int size, const QColor& color);

namespace explorer_colors {
inline const QColor kFolder{0xFF, 0xA0, 0x00};  // amber
inline const QColor kSnp{0x0D, 0x47, 0xA1};     // dark blue
inline const QColor kConfig{0xB7, 0x1C, 0x1C};  // dark red
inline const QColor kPlain{0x21, 0x21, 0x21};
inline const QColor kAccent{21, 101, 192};           // the side panel's selected-item blue
inline const QColor kSelectedRow{0xBB, 0xDE, 0xFB};  // light blue
inline const QColor kDropTint{0x90, 0xCA, 0xF9};
inline const QColor kDropFolder{0x1E, 0x88, 0xE5};
}  // namespace explorer_colors

}  // namespace korvex
