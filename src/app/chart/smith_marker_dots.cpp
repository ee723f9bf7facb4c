#include "chart/smith_marker_dots.h"

#include "chart/smith_chart_view.h"
#include "common/worker_pools.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace korvex {

namespace {

constexpr int kCell = 4;  // pixels a side of a cell
// The squares the dots are sorted into: 0.0043 of Γ a side, under two pixels on a chart of the
// whole plane 800 pixels wide.
constexpr int kGrid = 512;
constexpr double kGridReach = 1.1;
// Depth is what a pixel lets through of what lies below, -ln(share), in 32nds: past ln 255 less
// than one step in 255 gets through. Three layers of a label box's 85 % white are as deep.
constexpr int kDepthUnit = 32;
constexpr int kHidden = 178;
constexpr std::size_t kDrawnDots = 256;
constexpr std::size_t kChunk = std::size_t{1} << 16;  // dots a worker goes through at a time
// A frame past this many kinds of picture lets the kept ones go: labels that each show their own
// value seldom come back.
constexpr std::size_t kKeptPictures = 20000;
// Dots taken at a time from the top down: each block's dots are first looked at square by square,
// where those under a square of the chart already hidden are passed over together.
constexpr std::size_t kFirstBlock = std::size_t{1} << 13;
constexpr std::size_t kBlock = std::size_t{1} << 17;

std::uint32_t packPlace(int x, int y) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(x))) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(y))) << 16);
}
int placeX(std::uint32_t place) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(place & 0xFFFF));
}
int placeY(std::uint32_t place) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(place >> 16));
}

bool sameKind(const SmithMarkerDot& a, const SmithMarkerDot& b) {
    return a.dotColor == b.dotColor && a.textColor == b.textColor && a.label == b.label;
}

int chunksOf(std::size_t n) {
    return static_cast<int>((n + kChunk - 1) / kChunk);
}

// How deep a pixel of the alpha `a` laid over another hides it, rounded down.
std::uint8_t depthOf(int a) {
    if (a >= 255) return 255;
    return static_cast<std::uint8_t>(std::min(254.0, std::floor(-std::log(1.0 - a / 255.0) * kDepthUnit)));
}

// Whether every bit of the rectangle (x0, y0) to (x1, y1) of a grid of rows of `words` words is set.
bool allSet(const std::vector<std::uint64_t>& bits, int words, int x0, int y0, int x1, int y1) {
    const int w0 = x0 / 64, w1 = x1 / 64;
    for (int y = y0; y <= y1; ++y) {
        const std::uint64_t* row = bits.data() + static_cast<std::size_t>(y) * words;
        for (int w = w0; w <= w1; ++w) {
            const int lo = w == w0 ? x0 % 64 : 0, hi = w == w1 ? x1 % 64 : 63;
            const std::uint64_t mask = (hi == 63 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (hi + 1)) - 1)) &
                                       ~((std::uint64_t{1} << lo) - 1);
            if ((row[w] & mask) != mask) return false;
        }
    }
    return true;
}

}  // namespace

void SmithMarkerDotPainter::resetPictures() {
    pictures_.clear();
    pictureOfKind_.clear();
    for (Run& r : runs_) r.picture = -1;
}

void SmithMarkerDotPainter::prepare(const QPaintDevice& device) {
    const std::vector<SmithMarkerDot>& dots = *dots_;
    const std::size_t n = dots.size();
    const QFontMetricsF fm(chartPixelFont(7.5, 700), &device);
    fontHeight_ = fm.height();
    // A label's reach is read from its characters' advances, with room for kerning and for a glyph
    // that leans out of its box: measuring hundreds of thousands of labels that each show their
    // value would take seconds.
    float advances[128];
    for (int c = 0; c < 128; ++c) advances[c] = static_cast<float>(fm.horizontalAdvance(QChar(c)));
    const auto wide = static_cast<float>(fm.maxWidth());
    const auto reach = [&](const std::string& label) {
        if (label.empty()) return 0.0f;
        float w = 0.0f;
        for (const char ch : label) {
            const auto u = static_cast<unsigned char>(ch);
            if (u < 128)
                w += advances[u];
            else if (u >= 0xC0)
                w += wide;  // a character past ASCII; its further bytes add nothing
        }
        return w + 2.0f;
    };
    gammas_.resize(n);
    runOf_.resize(n);
    const int chunks = chunksOf(n);
    std::vector<std::vector<Run>> chunkRuns(static_cast<std::size_t>(chunks));
    runInParallel(
        chunks,
        [&](int c) {
            const std::size_t begin = static_cast<std::size_t>(c) * kChunk, end = std::min(n, begin + kChunk);
            std::vector<Run>& runs = chunkRuns[static_cast<std::size_t>(c)];
            for (std::size_t i = begin; i < end; ++i) {
                if (i == begin || !sameKind(dots[i], dots[i - 1]))
                    runs.push_back({static_cast<std::uint32_t>(i), reach(dots[i].label), -1});
                gammas_[i] = dots[i].gamma;
                runOf_[i] = static_cast<std::uint32_t>(runs.size() - 1);
            }
        },
        chartWorkerPool());
    runs_.clear();
    std::vector<std::uint32_t> offsets;
    for (auto& runs : chunkRuns) {
        offsets.push_back(static_cast<std::uint32_t>(runs_.size()));
        runs_.insert(runs_.end(), runs.begin(), runs.end());
    }
    runInParallel(
        chunks,
        [&](int c) {
            const std::size_t begin = static_cast<std::size_t>(c) * kChunk, end = std::min(n, begin + kChunk);
            for (std::size_t i = begin; i < end; ++i) runOf_[i] += offsets[static_cast<std::size_t>(c)];
        },
        chartWorkerPool());
    widest_ = 0;
    for (const Run& r : runs_) widest_ = std::max(widest_, r.width);
    sortIntoSquares();
}

void SmithMarkerDotPainter::sortIntoSquares() {
    const std::vector<SmithMarkerDot>& dots = *dots_;
    const std::size_t n = dots.size();
    const std::size_t squares = static_cast<std::size_t>(kGrid) * kGrid;
    std::vector<std::uint32_t> squareOf(n);
    squareStart_.assign(squares + 1, 0);
    squareWidth_.assign(squares, 0.0f);
    outlying_.clear();
    constexpr std::uint32_t kOutside = ~std::uint32_t{0};
    for (std::size_t i = 0; i < n; ++i) {
        const double gx = (gammas_[i].re + kGridReach) / (2 * kGridReach) * kGrid,
                     gy = (gammas_[i].im + kGridReach) / (2 * kGridReach) * kGrid;
        // Also false for a value that is not finite.
        if (!(gx >= 0 && gx < kGrid && gy >= 0 && gy < kGrid)) {
            squareOf[i] = kOutside;
            outlying_.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        const std::uint32_t square = static_cast<std::uint32_t>(gy) * kGrid + static_cast<std::uint32_t>(gx);
        squareOf[i] = square;
        ++squareStart_[square + 1];
        squareWidth_[square] = std::max(squareWidth_[square], runs_[runOf_[i]].width);
    }
    filled_.clear();
    for (std::size_t q = 0; q < squares; ++q) {
        if (squareStart_[q + 1] > 0) filled_.push_back(static_cast<std::uint32_t>(q));
        squareStart_[q + 1] += squareStart_[q];
    }
    squareDots_.resize(squareStart_[squares]);
    std::vector<std::uint32_t> next(squareStart_.begin(), squareStart_.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        if (squareOf[i] != kOutside) squareDots_[next[squareOf[i]]++] = static_cast<std::uint32_t>(i);
    // Each square's dots cut into blocks, laid out block by block from the top down: a frame reads
    // them in one sweep. The first blocks are small, so that the dots on top soon hide the pile.
    blockLows_.clear();
    for (std::size_t high = n, size = kFirstBlock; high > 0; size = std::min(2 * size, kBlock)) {
        high = high > size ? high - size : 0;
        blockLows_.push_back(high);
    }
    std::vector<std::vector<Segment>> ofBlock(blockLows_.size());
    for (std::uint32_t f = 0; f < filled_.size(); ++f) {
        const std::uint32_t q = filled_[f];
        for (std::uint32_t begin = squareStart_[q], end = begin; begin < squareStart_[q + 1]; begin = end) {
            // The block of the dot: the first whose lowest dot lies at or below it.
            const std::size_t block = static_cast<std::size_t>(
                std::lower_bound(blockLows_.begin(), blockLows_.end(), squareDots_[begin], std::greater<>()) -
                blockLows_.begin());
            const std::size_t high = block == 0 ? n : blockLows_[block - 1];
            while (end < squareStart_[q + 1] && squareDots_[end] < high) ++end;
            ofBlock[block].push_back({f, begin, end});
        }
    }
    segments_.clear();
    blockSegments_.clear();
    for (const auto& segments : ofBlock) {
        blockSegments_.push_back(static_cast<std::uint32_t>(segments_.size()));
        segments_.insert(segments_.end(), segments.begin(), segments.end());
    }
    blockSegments_.push_back(static_cast<std::uint32_t>(segments_.size()));
}

std::int32_t SmithMarkerDotPainter::pictureOf(Run& run, const QPaintDevice& device) {
    if (run.picture >= 0) return run.picture;
    const SmithMarkerDot& d = (*dots_)[run.first];
    auto kind = std::make_tuple(d.label, d.dotColor, d.textColor);
    if (const auto found = pictureOfKind_.find(kind); found != pictureOfKind_.end())
        return run.picture = found->second;
    const QString label = QString::fromStdString(d.label);
    const QFontMetricsF fm(chartPixelFont(7.5, 700), &device);
    const double advance = label.isEmpty() ? 0.0 : fm.horizontalAdvance(label);
    // Pictures are drawn at the frame's resolution, so that a pixel of one is a pixel of the frame.
    const QRect box = QRectF(-4, -fm.height() / 2 - 4, advance + 12, fm.height() + 8).toAlignedRect();
    Picture picture;
    picture.image = QImage((QSizeF(box.size()) * pictureDpr_).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.image.setDevicePixelRatio(pictureDpr_);
    takeResolution(picture.image, device);
    picture.image.fill(Qt::transparent);
    {
        QPainter dp(&picture.image);
        dp.setRenderHint(QPainter::Antialiasing, true);
        SmithChartView::drawLabelDot(dp, -QPointF(box.topLeft()), label, QColor::fromRgba(d.dotColor),
                                     QColor::fromRgba(d.textColor));
    }
    picture.origin = box.topLeft();
    // Each pixel of the frame hides as deep as the least of the picture's own pixels within it,
    // and is coloured where any is.
    const QImage& image = picture.image;
    const int cols = box.width(), rows = box.height();
    std::vector<std::uint8_t> least(static_cast<std::size_t>(cols) * rows, 255), most(least.size(), 0);
    for (int ly = 0; ly < rows; ++ly)
        for (int lx = 0; lx < cols; ++lx) {
            const int dx0 = static_cast<int>(std::floor(lx * pictureDpr_)),
                      dx1 = std::min(image.width(), static_cast<int>(std::ceil((lx + 1) * pictureDpr_)));
            const int dy0 = static_cast<int>(std::floor(ly * pictureDpr_)),
                      dy1 = std::min(image.height(), static_cast<int>(std::ceil((ly + 1) * pictureDpr_)));
            std::uint8_t& lo = least[static_cast<std::size_t>(ly) * cols + lx];
            std::uint8_t& hi = most[static_cast<std::size_t>(ly) * cols + lx];
            for (int dy = dy0; dy < dy1; ++dy) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(dy));
                for (int dx = dx0; dx < dx1; ++dx) {
                    const auto a = static_cast<std::uint8_t>(qAlpha(line[dx]));
                    lo = std::min(lo, a);
                    hi = std::max(hi, a);
                }
            }
        }
    QRect reach;
    for (int ly = 0; ly < rows; ++ly)
        for (int lx = 0; lx < cols; ++lx)
            if (most[static_cast<std::size_t>(ly) * cols + lx] > 0) reach |= QRect(lx, ly, 1, 1);
    for (int ly = reach.top(); ly <= reach.bottom(); ++ly)
        for (int lx = reach.left(); lx <= reach.right(); ++lx)
            picture.depth.push_back(depthOf(least[static_cast<std::size_t>(ly) * cols + lx]));
    picture.reach = reach.translated(picture.origin);
    pictures_.push_back(std::move(picture));
    run.picture = static_cast<std::int32_t>(pictures_.size() - 1);
    pictureOfKind_.emplace(std::move(kind), run.picture);
    return run.picture;
}

bool SmithMarkerDotPainter::hiddenAll(int x0, int y0, int x1, int y1) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    if (x0 > x1 || y0 > y1) return true;
    // Under a pile of dots whole cells are hidden: a look at a few of them does.
    if (allSet(hiddenCells_, cellWords_, x0 / kCell, y0 / kCell, x1 / kCell, y1 / kCell)) return true;
    return allSet(hidden_, pixelWords_, x0, y0, x1, y1);
}

void SmithMarkerDotPainter::lay(const Picture& picture, int x, int y) {
    const QRect r = picture.reach.translated(x, y);
    const int cols = picture.reach.width();
    for (int py = std::max(r.top(), 0); py <= std::min(r.bottom(), height_ - 1); ++py)
        for (int px = std::max(r.left(), 0); px <= std::min(r.right(), width_ - 1); ++px) {
            const std::size_t at = static_cast<std::size_t>(py) * width_ + px;
            const int deeper =
                depth_[at] + picture.depth[static_cast<std::size_t>(py - r.top()) * cols + (px - r.left())];
            depth_[at] = static_cast<std::uint8_t>(std::min(255, deeper));
            if (deeper >= kHidden)
                hidden_[static_cast<std::size_t>(py) * pixelWords_ + px / 64] |= std::uint64_t{1}
                                                                                 << (px % 64);
        }
    for (int cy = std::max(r.top(), 0) / kCell; cy <= std::min(r.bottom(), height_ - 1) / kCell; ++cy)
        for (int cx = std::max(r.left(), 0) / kCell; cx <= std::min(r.right(), width_ - 1) / kCell; ++cx) {
            const int px1 = std::min(cx * kCell + kCell - 1, width_ - 1),
                      py1 = std::min(cy * kCell + kCell - 1, height_ - 1);
            if (allSet(hidden_, pixelWords_, cx * kCell, cy * kCell, px1, py1))
                hiddenCells_[static_cast<std::size_t>(cy) * cellWords_ + cx / 64] |= std::uint64_t{1}
                                                                                     << (cx % 64);
        }
}

void SmithMarkerDotPainter::paint(QPainter& p, const SmithViewport& vp,
                                  const std::shared_ptr<const std::vector<SmithMarkerDot>>& dots) {
    laid_ = 0;
    if (!dots || dots->empty()) {
        // Nothing is kept for a list no longer shown.
        dots_.reset();
        return;
    }
    const std::vector<SmithMarkerDot>& list = *dots;
    if (list.size() <= kDrawnDots) {
        dots_.reset();
        for (const auto& d : list) {
            const ChartPoint c = vp.toPixel(d.gamma);
            if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
            SmithChartView::drawLabelDot(p, QPointF(c.x, c.y), QString::fromStdString(d.label),
                                         QColor::fromRgba(d.dotColor), QColor::fromRgba(d.textColor));
            ++laid_;
        }
        return;
    }
    const QPaintDevice& device = *p.device();
    const qreal dpr = device.devicePixelRatioF();
    if (dpr != pictureDpr_ || device.logicalDpiX() != pictureDpiX_ || device.logicalDpiY() != pictureDpiY_) {
        pictureDpr_ = dpr;
        pictureDpiX_ = device.logicalDpiX();
        pictureDpiY_ = device.logicalDpiY();
        resetPictures();
        // The labels' reach is measured at the resolution too.
        dots_.reset();
    } else if (pictures_.size() > kKeptPictures) {
        resetPictures();
    }
    if (dots_ != dots) {
        dots_ = dots;
        prepare(device);
    }

    const int width = static_cast<int>(std::ceil(vp.width)), height = static_cast<int>(std::ceil(vp.height));
    const int above = std::max(3, static_cast<int>(std::ceil(fontHeight_ / 2)) + 1);
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    pixelWords_ = (width_ + 63) / 64;
    cellCols_ = (width_ + kCell - 1) / kCell;
    cellRows_ = (height_ + kCell - 1) / kCell;
    cellWords_ = (cellCols_ + 63) / 64;
    depth_.assign(static_cast<std::size_t>(width_) * height_, 0);
    hidden_.assign(static_cast<std::size_t>(pixelWords_) * height_, 0);
    hiddenCells_.assign(static_cast<std::size_t>(cellWords_) * cellRows_, 0);
    laidPlaces_.clear();
    shown_.clear();

    // Places are kept in 16 bits: a label reaching in from further left is not seen.
    const double left = std::max(-static_cast<double>(widest_) - 8, -30000.0), right = width + 3.0;
    const double top = -above - 1.0, bottom = height + above + 1.0;
    // What each square's dots may colour in the frame.
    const double side = 2 * kGridReach / kGrid;
    squareFootprints_.resize(filled_.size());
    for (std::size_t f = 0; f < filled_.size(); ++f) {
        const std::uint32_t q = filled_[f];
        const double re = -kGridReach + (q % kGrid) * side, im = -kGridReach + (q / kGrid) * side;
        const double x0 = vp.toPixelX(re), x1 = vp.toPixelX(re + side);
        const double y0 = vp.toPixelY(im + side), y1 = vp.toPixelY(im);
        Footprint& fp = squareFootprints_[f];
        if (x1 < left || x0 > right || y1 < top || y0 > bottom) {
            fp = {0, 0, -1, -1};
            continue;
        }
        const int reach = static_cast<int>(std::ceil(squareWidth_[q]));
        fp = {static_cast<int>(std::floor(x0 + 0.5)) - 3, static_cast<int>(std::floor(y0 + 0.5)) - above,
              static_cast<int>(std::floor(x1 + 0.5)) + (reach > 0 ? 4 + reach : 2),
              static_cast<int>(std::floor(y1 + 0.5)) + above};
    }
    std::size_t outlying = outlying_.size();
    for (std::size_t block = 0; block < blockLows_.size(); ++block) {
        const std::size_t low = blockLows_[block];
        candidates_.clear();
        for (std::uint32_t k = blockSegments_[block]; k < blockSegments_[block + 1]; ++k) {
            const Segment& segment = segments_[k];
            const Footprint& fp = squareFootprints_[segment.filled];
            if (fp.left > fp.right || hiddenAll(fp.left, fp.top, fp.right, fp.bottom)) continue;
            candidates_.insert(candidates_.end(), squareDots_.begin() + segment.begin,
                               squareDots_.begin() + segment.end);
        }
        while (outlying > 0 && outlying_[outlying - 1] >= low) candidates_.push_back(outlying_[--outlying]);
        std::sort(candidates_.begin(), candidates_.end(), std::greater<>());
        for (const std::uint32_t i : candidates_) {
            const ChartPoint at = vp.toPixel(gammas_[i]);
            // Also false for a value that is not finite.
            if (!(at.x >= left && at.x <= right && at.y >= top && at.y <= bottom)) continue;
            const int x = static_cast<int>(std::floor(at.x + 0.5)),
                      y = static_cast<int>(std::floor(at.y + 0.5));
            Run& run = runs_[runOf_[i]];
            // A kind is first measured by its label's reach, wider than its picture.
            const int reach = run.width > 0 ? x + 4 + static_cast<int>(std::ceil(run.width)) : x + 2;
            if (hiddenAll(x - 3, y - above, reach, y + above)) continue;
            const std::int32_t number = pictureOf(run, device);
            const Picture& picture = pictures_[static_cast<std::size_t>(number)];
            const QRect r = picture.reach.translated(x, y);
            if (hiddenAll(r.left(), r.top(), r.right(), r.bottom())) continue;
            const std::uint32_t place = packPlace(x, y);
            const std::uint64_t key = (static_cast<std::uint64_t>(number) << 32) | place;
            if (!laidPlaces_.insert(key).second) continue;
            shown_.emplace_back(i, place);
            lay(picture, x, y);
        }
    }
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        const auto [i, place] = *it;
        const Picture& picture = pictures_[static_cast<std::size_t>(runs_[runOf_[i]].picture)];
        p.drawImage(QPointF(placeX(place) + picture.origin.x(), placeY(place) + picture.origin.y()),
                    picture.image);
    }
    laid_ = shown_.size();
}

}  // namespace korvex
