#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <cstddef>
#include <memory>

#include "chart/data_views.h"

class QTimer;

namespace korvex {

// Selectable monospace text of a listing that may hold millions of lines. Only the lines in view
// are written and painted, each from the listing when it is painted, so neither a long listing nor
// a change of it costs the window more than one screenful.
class TextListingView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit TextListingView(QWidget* parent = nullptr);

    // Shows `listing`; the selection is dropped, the scroll position kept where it still fits.
    void setListing(std::shared_ptr<const TextListing> listing);
    const std::shared_ptr<const TextListing>& listing() const { return listing_; }

    bool hasSelection() const;
    // The selected text, lines joined by line breaks.
    QString selectedText() const;
    void selectAll();
    // Puts the selection on the clipboard. A selection of many lines is written on a worker and
    // reaches the clipboard when it is done; `copied` says when.
    void copy();
    // The first line in view.
    std::size_t firstVisibleLine() const;

  signals:
    void copied();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    // A place in the text: a line and a position in it (in UTF-16 units of the line's text).
    struct Place {
        std::size_t line = 0;
        int column = 0;
        auto operator<=>(const Place&) const = default;
    };

    QString lineText(std::size_t line) const;
    Place placeAt(QPoint viewportPos) const;
    qreal xOf(const QString& text, int column) const;
    void updateScrollBars();
    void dragTowards(QPoint viewportPos);
    std::pair<Place, Place> ordered() const;

    std::shared_ptr<const TextListing> listing_;
    QFont font_;
    qreal charWidth_ = 7;
    int lineHeight_ = 13;
    int ascent_ = 10;
    int contentWidth_ = 1;  // of the widest line, in pixels
    Place anchor_;
    Place cursor_;
    bool selecting_ = false;
    QPoint lastDragPos_;
    QTimer* dragScroll_ = nullptr;
};

}  // namespace korvex
