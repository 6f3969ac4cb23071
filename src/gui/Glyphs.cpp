/*
 * Paints the tool-bar glyphs, the logo and the program icon into transparent pixmaps. Each public
 * function clears a pixmap, opens a painter on it and hands that painter to the drawing helpers,
 * which leave their pen and brush set for whatever is drawn next. Glyph coordinates are fractions
 * of the side length, so one set of numbers serves different sizes. The start glyph, the logo and
 * the icon share the magnifier and vary only its square and rim colour.
 */
#include "gui/Glyphs.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace findlark::gui {

namespace {

// A magnifying glass in the square `r`.
void DrawMagnifier(QPainter& p, const QRectF& r, const QColor& rim) {
    // Only the width sets the scale, so a rectangle that is not square would misplace the handle.
    // In a 100 pixel square the lens covers 8 to 66 and the handle runs from 62 to 92; its round
    // cap, 8 pixels in radius, reaches back over the rim and closes the gap.
    const qreal s = r.width();
    const QRectF lens(r.left() + s * 0.08, r.top() + s * 0.08, s * 0.58, s * 0.58);
    p.setPen(QPen(rim, s * 0.10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(210, 235, 255));
    p.drawEllipse(lens);
    p.setPen(QPen(QColor(90, 60, 30), s * 0.16, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + s * 0.62, r.top() + s * 0.62),
               QPointF(r.right() - s * 0.08, r.bottom() - s * 0.08));
}

void DrawGlyph(QPainter& p, Glyph glyph, qreal s) {
    const QRectF box(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    switch (glyph) {
        case Glyph::Start: {
            DrawMagnifier(p, QRectF(0, 0, s * 0.8, s * 0.8), QColor(30, 90, 160));
            QPainterPath play;
            play.moveTo(s * 0.55, s * 0.45);
            play.lineTo(s * 0.98, s * 0.72);
            play.lineTo(s * 0.55, s * 0.98);
            play.closeSubpath();
            p.setPen(QPen(QColor(0, 90, 0), s * 0.04));
            p.setBrush(QColor(40, 180, 40));
            p.drawPath(play);
            break;
        }
        case Glyph::Stop: {
            QPolygonF octagon;
            // Starting at 22.5 degrees puts flat edges at the top, bottom and sides; from 0
            // degrees a corner would point up. With s = 100 the first corner lies at about (91.6,
            // 67.2).
            for (int i = 0; i < 8; ++i) {
                const qreal a = qDegreesToRadians(22.5 + 45.0 * i);
                octagon << QPointF(s / 2 + s * 0.45 * qCos(a), s / 2 + s * 0.45 * qSin(a));
            }
            p.setPen(QPen(QColor(120, 0, 0), s * 0.05));
            p.setBrush(QColor(210, 30, 30));
            p.drawPolygon(octagon);
            p.setPen(QPen(Qt::white, s * 0.12, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.7, s * 0.5));
            break;
        }
        case Glyph::Options: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(90, 90, 100));
            for (int i = 0; i < 8; ++i) {
                // Each tooth is turned about the centre from a fresh transform; without save and
                // restore the shifts and turns would add up. A tooth reaches from 0.27 to 0.47 of
                // the side, and the disc of radius 0.32 drawn afterwards covers the inner ends.
                p.save();
                p.translate(s / 2, s / 2);
                p.rotate(45.0 * i);
                p.drawRect(QRectF(-s * 0.08, -s * 0.47, s * 0.16, s * 0.2));
                p.restore();
            }
            p.drawEllipse(QPointF(s / 2, s / 2), s * 0.32, s * 0.32);
            p.setBrush(QColor(220, 220, 225));
            p.drawEllipse(QPointF(s / 2, s / 2), s * 0.13, s * 0.13);
            break;
        }
        case Glyph::About:
        case Glyph::Help: {
            const bool about = glyph == Glyph::About;
            p.setPen(QPen(about ? QColor(20, 60, 140) : QColor(140, 100, 0), s * 0.05));
            p.setBrush(about ? QColor(60, 120, 220) : QColor(250, 200, 40));
            p.drawEllipse(box);
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setBold(true);
            f.setPixelSize(qMax(1, qRound(s * 0.68)));
            p.setFont(f);
            p.setPen(about ? Qt::white : QColor(60, 40, 0));
            p.drawText(box, Qt::AlignCenter, about ? QStringLiteral("i") : QStringLiteral("?"));
            break;
        }
        case Glyph::End: {
            p.setPen(QPen(QColor(80, 50, 20), s * 0.05));
            p.setBrush(QColor(170, 120, 70));
            p.drawRect(QRectF(s * 0.1, s * 0.06, s * 0.45, s * 0.88));
            QPainterPath arrow;
            arrow.moveTo(s * 0.42, s * 0.42);
            arrow.lineTo(s * 0.72, s * 0.42);
            arrow.lineTo(s * 0.72, s * 0.26);
            arrow.lineTo(s * 0.98, s * 0.5);
            arrow.lineTo(s * 0.72, s * 0.74);
            arrow.lineTo(s * 0.72, s * 0.58);
            arrow.lineTo(s * 0.42, s * 0.58);
            arrow.closeSubpath();
            p.setPen(QPen(QColor(0, 70, 0), s * 0.04));
            p.setBrush(QColor(60, 170, 60));
            p.drawPath(arrow);
            break;
        }
    }
}

QPixmap Transparent(QSize size) {
    QPixmap pm(size);
    // A new pixmap has undefined contents, so it is cleared before anything is painted on it.
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace

QIcon ToolGlyph(Glyph glyph, int size) {
    QIcon icon;
    for (const bool disabled : {false, true}) {
        QPixmap pm = Transparent(QSize(size, size));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The disabled picture is the same drawing at 35 percent opacity; supplying it keeps the
        // style from deriving a grey one.
        if (disabled) p.setOpacity(0.35);
        DrawGlyph(p, glyph, size);
        p.end();
        icon.addPixmap(pm, disabled ? QIcon::Disabled : QIcon::Normal);
    }
    return icon;
}

QPixmap LogoPixmap(QSize size) {
    QPixmap pm = Transparent(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal h = size.height();
    const qreal w = size.width();
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setItalic(true);
    f.setPixelSize(qMax(1, qRound(h * 0.55)));
    p.setFont(f);
    const QString name = QStringLiteral("Findlark");
    // The magnifier, a gap and the name, centred as one drawing (the name by its ink).
    const qreal glass = h * 0.8;
    const qreal gap = h * 0.12;
    const qreal inkRight = QFontMetricsF(f).tightBoundingRect(name).right();
    // With w = 300, h = 50 and the ink ending at 120, the glass takes 40 and the gap 6, so the
    // drawing starts at (300 - 166) / 2 = 67. If the space is too narrow, it starts at 0 and
    // overruns on the right.
    const qreal left = qMax<qreal>(0, (w - (glass + gap + inkRight)) / 2);
    DrawMagnifier(p, QRectF(left, h * 0.1, glass, glass), QColor(30, 90, 160));
    const QRectF textBox(left + glass + gap, 0, w - (left + glass + gap), h);
    // The pale copy, one pixel right and down, goes first so that the dark name lies over it.
    p.setPen(QColor(255, 255, 255, 160));
    p.drawText(textBox.translated(1, 1), Qt::AlignVCenter | Qt::AlignLeft, name);
    p.setPen(QColor(20, 50, 110));
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, name);
    return pm;
}

QPixmap ProgramIcon(QSize size) {
    QPixmap pm = Transparent(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(size.width(), size.height());
    QLinearGradient sky(0, 0, 0, s);
    sky.setColorAt(0, QColor(120, 180, 240));
    sky.setColorAt(1, QColor(40, 90, 170));
    p.setPen(QPen(QColor(20, 40, 90), 1));
    p.setBrush(sky);
    // A one pixel pen centred on half coordinates fills whole pixels; on whole coordinates
    // antialiasing would smear the border over two.
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.15, s * 0.15);
    DrawMagnifier(p, QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76), QColor(250, 250, 250));
    return pm;
}

}  // namespace findlark::gui
