#pragma once

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>

// How far two pictures of the same size lie apart: how many pixels differ, and by how many steps
// the most differing colour channel does.
struct PictureDifference {
    int pixels = 0;
    int worst = 0;
};

inline PictureDifference pictureDifference(const QImage& a, const QImage& b) {
    PictureDifference d;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (p == q) continue;
            ++d.pixels;
            d.worst = std::max({d.worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
        }
    }
    return d;
}
