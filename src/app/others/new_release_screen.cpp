/*
 * Builds the release-notes screen from a fixed table of entries of three kinds: version headers,
 * section titles and section bodies. The constructor walks the table once, in order, and turns
 * each entry into a widget in a scrollable white column. The gap after each widget depends on its
 * kind, and a larger gap comes before every version header except the first. A title bar sits
 * above the list and a back bar below it, and the back bar closes the screen; `open` builds the
 * screen, shows it and gives it focus.
 */
#include "others/new_release_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <variant>

namespace korvex {

namespace {

// One version's label, its platform tag and a colour. The colour tints the header's background and
// is also used for its left border, the version text and the tag's fill.
struct VersionHeader {
    const char* version;
    const char* tag;
    QColor color;
};
struct SectionTitle {
    const char* text;
};
struct SectionBody {
    const char* text;
};
using Entry = std::variant<VersionHeader, SectionTitle, SectionBody>;

// One colour per platform tag; each version header takes the colour of its platform.
const QColor kDesktop(0x15, 0x65, 0xC0);
const QColor kAndroid(0x2E, 0x7D, 0x32);
const QColor kCommon(0x6A, 0x1B, 0x9A);

// Display order is array order. Entries after a VersionHeader belong to that version until the
// next header. Bodies are plain text, with `\n` separating their lines.
const Entry kEntries[] = {
    VersionHeader{"Ver 1.0.1", "Desktop", kDesktop},
    SectionTitle{"Desktop Side Panel"},
    SectionBody{
        "- File explorer beside the tabs: browse, copy, move, rename, delete and bookmark folders\n"
        "- Graph list for the Plot and Simulator tabs: add, copy, reorder and apply charts\n"
        "- Plot settings panel: ports, frequency range, Y scale, markers and fonts per chart\n"
        "- Configuration files: save and load whole plot and simulator set-ups (.pcf / .pcfs)\n"
        "- Instrument connection: connect to a network analyser and save S-parameters and screenshots"},
    SectionTitle{"Simulator Tab Enhancements"},
    SectionBody{"- Real library parts for inductors and capacitors beside ideal values\n"
                "- Physical microstrip lines with substrate settings\n"
                "- Undo and redo for every circuit edit\n"
                "- Tolerance drift analysis of the tuned circuit"},
    SectionTitle{"S-Parameter Plot Improvements"},
    SectionBody{"- Band-channel marker presets for LTE, NR, UMTS and GSM bands\n"
                "- Range zoom boxes and reference lines on every chart\n"
                "- Fixture de-embedding of loaded files\n"
                "- Group delay view with smoothing\n"
                "- Faster drawing of files with a million points"},
    SectionTitle{"Performance & UX"},
    SectionBody{"- Resizable side panel between 220 and 650 pixels\n"
                "- Drag and drop of files from the desktop and from the explorer\n"
                "- Demo title slide from the icon of each title bar\n"
                "- Clearer messages when a file can't be read\n"
                "- Quicker start-up: tabs are built after the first frame"},
    VersionHeader{"Ver 1.0.2", "Android", kAndroid},
    SectionBody{"- Minor bug fixes and stability improvements."},
    VersionHeader{"Ver 1.0.1", "Android", kAndroid},
    SectionBody{"- Plot tab: the Cartesian Y-axis range can be set by hand\n"
                "- Converter: fixed the table output of multi-port files\n"
                "- Converter: converted files can be shared from its menus"},
    VersionHeader{"Ver 1.0.0", "Common", kCommon},
    SectionTitle{"Overview"},
    SectionBody{"Korvex is a professional RF engineering tool for S-parameter data: plotting, circuit "
                "simulation, impedance matching, file conversion and RF calculators in one application.\n"
                "Its modules are the tabs Plot, Simulator, Converter, Utils and Others."},
    SectionTitle{"Modules"},
    SectionBody{"1. S-Parameter Plot\n"
                "- dB, phase, VSWR, group delay, Smith chart, text and table views\n"
                "- Markers, marker table and zoom\n"
                "2. Circuit Simulator\n"
                "- Series and shunt R, L, C, transmission lines and stubs around a measured device\n"
                "- Auto-matching with L, Pi, T and stub networks\n"
                "3. Converter\n"
                "- Touchstone variants, port slices, CSV layouts and summary tables\n"
                "4. Utilities\n"
                "- Q / loss, S11 and impedance, attenuators, microstrip lines, LC filters, band channels\n"
                "5. Others\n"
                "- About, release notes, examples, video clips and links"},
};

// Formats a colour as a style-sheet `rgba()` value with the given alpha; version headers pass 22
// to get a faint tint of their colour.
QString rgba(const QColor& c, int alpha) {
    return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QWidget* versionHeader(const VersionHeader& h) {
    auto* w = new QFrame;
    w->setObjectName("versionHeader");
    // The `#versionHeader` selector limits the background and border rule to this frame. Without
    // it, the child labels would draw the same border; they also set `border: none` themselves.
    w->setStyleSheet(
        QString("#versionHeader { background: %1; border-left: 4px solid %2; border-radius: 4px; }")
            .arg(rgba(h.color, 22), h.color.name()));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto* v = new QLabel(h.version);
    v->setStyleSheet(
        QString("font-size: 17px; font-weight: 800; color: %1; border: none; background: transparent;")
            .arg(h.color.name()));
    auto* tag = new QLabel(h.tag);
    tag->setObjectName("versionTag");
    tag->setStyleSheet(
        QString("color: white; background: %1; border-radius: 6px; padding: 2px 8px; font-size: 11px;"
                "font-weight: 700; border: none;")
            .arg(h.color.name()));
    row->addWidget(v);
    row->addWidget(tag);
    // The trailing stretch keeps the version text and its tag packed to the left, however wide the
    // screen is.
    row->addStretch(1);
    return w;
}

}  // namespace

// The screen is built over the window of `from`, then shown and focused at once. The pointer is
// returned so the caller can reach the screen.
NewReleaseScreen* NewReleaseScreen::open(QWidget* from) {
    auto* s = new NewReleaseScreen(from);
    s->show();
    s->setFocus();
    return s;
}

NewReleaseScreen::NewReleaseScreen(QWidget* from) : FullWindowScreen(from) {
    setObjectName("newReleaseScreen");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(makeTitleBar(nullptr, makeScreenTitle("Release Note"), {}));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    list->setObjectName("releaseList");
    list->setStyleSheet("#releaseList { background: white; }");
    auto* entries = new QVBoxLayout(list);
    entries->setContentsMargins(24, 12, 24, 24);
    entries->setSpacing(0);
    // Suppresses the 28-pixel gap before the very first header, so the list starts at the layout's
    // top margin.
    bool first = true;
    // Gaps by kind: a header gets 28 px before it (except the first) and 8 px after it, a title 4
    // px after, and a body 16 px after. For example, a body followed by the next version's header
    // leaves 16 + 28 = 44 px between them.
    for (const Entry& e : kEntries) {
        if (const auto* h = std::get_if<VersionHeader>(&e)) {
            if (!first) entries->addSpacing(28);  // a larger gap between versions
            entries->addWidget(versionHeader(*h));
            entries->addSpacing(8);
        } else if (const auto* t = std::get_if<SectionTitle>(&e)) {
            auto* l = new QLabel(t->text);
            l->setObjectName("sectionTitle");
            l->setStyleSheet("font-size: 15px; font-weight: 700; padding-top: 4px;");
            entries->addWidget(l);
            entries->addSpacing(4);
        } else {
            // This branch handles SectionBody, the only alternative left of the three. Its bytes
            // are decoded as UTF-8 before display.
            auto* l = new QLabel(QString::fromUtf8(std::get<SectionBody>(e).text));
            l->setObjectName("sectionBody");
            // Plain text format shows characters such as `&` and `<` literally instead of letting
            // the label guess at rich text.
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(true);
            // Readers can select and copy the notes with the mouse or the keyboard, but they
            // cannot edit them.
            l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            l->setStyleSheet("font-size: 13px; color: #424242;");
            entries->addWidget(l);
            entries->addSpacing(16);
        }
        first = false;
    }
    // The final stretch keeps the entries packed at the top when the window is taller than the
    // list.
    entries->addStretch(1);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    col->addWidget(makeBackBar([this] { closeScreen(); }));
}

}  // namespace korvex
