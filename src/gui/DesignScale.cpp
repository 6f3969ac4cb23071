/*
 * Turns designed measures into screen pixels and applies them to widgets and fonts. A pinned
 * density, held in one global, goes before that of the primary screen.
 */
#include "gui/DesignScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace findlark::gui {

namespace {
// Zero or less means that nothing is pinned.
int g_pinnedPixelsPerInch = 0;
}

int ScreenPixelsPerInchNow() {
    if (g_pinnedPixelsPerInch > 0) return g_pinnedPixelsPerInch;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 96;
    return static_cast<int>(std::lround(screen->logicalDotsPerInch()));
}

void SetPixelsPerInchOverride(int pixelsPerInch) { g_pinnedPixelsPerInch = pixelsPerInch; }

// Remembers the earlier pin so that pins can nest; they must end in the reverse order of their
// creation.
PixelsPerInchPin::PixelsPerInchPin(int pixelsPerInch) : previous_(g_pinnedPixelsPerInch) {
    g_pinnedPixelsPerInch = pixelsPerInch;
}
PixelsPerInchPin::~PixelsPerInchPin() { g_pinnedPixelsPerInch = previous_; }

int DesignScale::operator()(int designed) const {
    return static_cast<int>(
        std::lround(static_cast<double>(designed) * ppi_ / kDesignPixelsPerInch));
}

// Scales the edges, not the size, so neighbours that share an edge still meet. At a factor of
// 1.25, left 2 and width 2 give edges 3 and 5, a width of 2; scaling the width alone would give 3
// and overlap the neighbour.
QRect DesignScale::rect(int left, int top, int width, int height) const {
    const int l = (*this)(left);
    const int t = (*this)(top);
    return QRect(l, t, (*this)(left + width) - l, (*this)(top + height) - t);
}

void DesignScale::place(QWidget* w, int left, int top, int width, int height) const {
    w->setGeometry(rect(left, top, width, height));
}

// Only the position is scaled; the size comes from the widget's own content.
void DesignScale::placeAutoSized(QWidget* w, int left, int top) const {
    w->adjustSize();
    w->move((*this)(left), (*this)(top));
}

QFont DesignScale::font(const QString& family, int designPixels, bool bold) const {
    QFont f(family);
    // A small size can round to 0, and Qt needs a pixel size above zero.
    f.setPixelSize(std::max(1, (*this)(designPixels)));
    f.setBold(bold);
    return f;
}

void InstallFontSubstitutes() {
    // Liberation Sans keeps Arial's metrics; the designed captions were measured in those.
    const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                              QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(kFontSansSerif, sans);
    QFont::insertSubstitutions(kFontArial, sans);
}

}  // namespace findlark::gui

namespace findlark::gui {

void SetHint(QWidget* w, const QString& hint) {
    w->setToolTip(hint);
    w->setToolTipDuration(kHintHidePauseMs);
}

}  // namespace findlark::gui
