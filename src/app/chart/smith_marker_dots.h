#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "chart/smith_math.h"

class QPainter;
class QPaintDevice;

namespace korvex {

// Lays the labelled marker dots of the Smith chart's frames, in their order, the later on top.
//
// A marker on thousands of sets is hundreds of thousands of labelled dots, mostly of a few labels
// and colours, piled on a small part of the chart. Past a few hundred, each kind is drawn once into
// a picture and laid at its places, a pixel grid step from where it would be drawn; and only what
// can be seen is laid. The dots are gone through from the top down, adding up at each pixel how
// much of what lies below the pictures laid over it let through: a picture whose every pixel lets
// through less than one step in 255 is not laid, nor is a picture of the same kind at the same place
// as one laid over it. What is laid is then bounded by the pixels of the chart, not by the dots.
//
// Nor is the work of a frame bounded by the dots where they pile up. Once for each list of dots,
// they are sorted into small squares of the plane of Γ, and cut into blocks from the top down,
// small at first; a frame takes the blocks in turn, and passes over a square's dots of a block
// together when all they could colour is already hidden. Only the dots near the edges of what is
// hidden are looked at one by one, most of them found hidden by a look at a few cells of 4 by 4
// pixels.
class SmithMarkerDotPainter {
  public:
    // Draws `dots` on `p` at the view `vp`, which fills the device of `p` from (0, 0).
    void paint(QPainter& p, const SmithViewport& vp,
               const std::shared_ptr<const std::vector<SmithMarkerDot>>& dots);
    // The pictures the last frame laid (or the dots it drew one by one).
    std::size_t laid() const { return laid_; }

  private:
    // A stretch of dots in a row of one label and colours.
    struct Run {
        std::uint32_t first = 0;  // its first dot
        float width = 0;          // at least the pixels its label reaches right of the label box's left
        std::int32_t picture = -1;
    };
    struct Picture {
        QImage image;
        QPoint origin;  // of the picture, from the dot's centre
        QRect reach;    // the pixels it colours, from the dot's centre
        // For each pixel of `reach`, how deep it hides what lies below (see depthOf).
        std::vector<std::uint8_t> depth;
    };

    void prepare(const QPaintDevice& device);
    void sortIntoSquares();
    std::int32_t pictureOf(Run& run, const QPaintDevice& device);
    void resetPictures();

    std::shared_ptr<const std::vector<SmithMarkerDot>> dots_;
    std::vector<Complex> gammas_;
    std::vector<std::uint32_t> runOf_;  // each dot's run
    std::vector<Run> runs_;
    float widest_ = 0;
    double fontHeight_ = 0;
    // The dots by where they lie: the plane of Γ within kGridReach of 0 cut into kGrid by kGrid
    // squares, the dots of each in their order; those further out, or not finite, apart.
    std::vector<std::uint32_t> squareStart_;  // of each square's dots in squareDots_, and the end
    std::vector<std::uint32_t> squareDots_;
    std::vector<float> squareWidth_;       // the widest reach of a square's dots' labels
    std::vector<std::uint32_t> filled_;    // the squares with dots
    std::vector<std::uint32_t> outlying_;  // the dots outside the squares
    // A square's dots of one block (see kBlock), the blocks from the top down.
    struct Segment {
        std::uint32_t filled;  // the square's place in filled_
        std::uint32_t begin, end;
    };
    std::vector<Segment> segments_;
    std::vector<std::uint32_t> blockSegments_;  // where each block's segments start, and the end
    std::vector<std::size_t> blockLows_;        // each block's lowest dot
    struct Footprint {
        int left, top, right, bottom;  // what a square's dots may colour in the frame; empty when none
    };
    std::vector<Footprint> squareFootprints_;
    std::vector<std::uint32_t> candidates_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>>
        shown_;  // the dots laid and where, from the top down
    std::unordered_set<std::uint64_t> laidPlaces_;
    // The pictures drawn, kept from frame to frame for the resolution they were drawn at.
    std::vector<Picture> pictures_;
    std::map<std::tuple<std::string, std::uint32_t, std::uint32_t>, std::int32_t> pictureOfKind_;
    qreal pictureDpr_ = 0;
    int pictureDpiX_ = 0, pictureDpiY_ = 0;
    // How deep each pixel of the frame hides what lies below, and a bit per pixel, and per cell of
    // 4 by 4 pixels, that the pixel (each of the cell's pixels) lets nothing through.
    std::vector<std::uint8_t> depth_;
    std::vector<std::uint64_t> hidden_, hiddenCells_;
    int width_ = 0, height_ = 0, pixelWords_ = 0, cellCols_ = 0, cellRows_ = 0, cellWords_ = 0;
    std::size_t laid_ = 0;

    // Whether every pixel from (x0, y0) to (x1, y1) is hidden; those outside the frame are.
    bool hiddenAll(int x0, int y0, int x1, int y1) const;
    void lay(const Picture& picture, int x, int y);
};

}  // namespace korvex
