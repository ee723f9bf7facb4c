#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace korvex {

// The line icons of the information screens, painted here so that they look the same on every
// platform whatever icon theme is installed.
enum class InfoIcon {
    info,
    newRelease,
    code,
    videoCollection,
    chevronRight,
    arrowForward,
    arrowBack,
    home,
    radio,
    people,
    star,
    computer,
    phone,
    check,
    play,
    globe,
    openInNew,
    edit,
    trash,
    plus,
    chart,
    chip,
    antenna,
    lab,
    school,
    instrument,
    circuit,
    tune,
    convert,
    calculator,
    shop,
    camera,
    xMark,
    mail,
};

QPixmap infoIconPixmap(InfoIcon icon, const QColor& color, int size);
QIcon infoIcon(InfoIcon icon, const QColor& color, int size = 24);

// The program's picture "assets/icon/<name>" installed beside the executable; null when it is
// missing or unreadable.
QPixmap appIconPixmap(const QString& name);

// `name`'s picture scaled to fit a square of `size`, else the fallback icon in `fallbackColor`.
QPixmap appIconOr(const QString& name, int size, InfoIcon fallback, const QColor& fallbackColor);

}  // namespace korvex
