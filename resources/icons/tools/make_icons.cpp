// Draws the toolbar, About box and window pictures at their base size and at
// twice that size (name.png and name@2x.png), on a transparent background,
// and the desktop icon for the hicolor theme (hicolor/<size>/apps/tavrin.png
// and hicolor/scalable/apps/tavrin.svg).
// Every picture is drawn in its base-size coordinates; the painter is scaled
// for the larger copy, so both show the same shapes.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <iterator>

namespace {

const QColor kOutline(40, 40, 48);

QPen outlinePen(qreal width = 1.0) {
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A stopwatch: round face, crown on top, two hands.
void drawTimer(QPainter& p) {
    const QPointF c(7.5, 9.5);
    p.setPen(outlinePen());
    p.setBrush(QColor(90, 90, 100));
    p.drawRect(QRectF(5.5, 0.5, 4, 2));               // crown
    p.drawLine(QPointF(7.5, 2.5), QPointF(7.5, 3.5)); // stem
    QRadialGradient face(QPointF(6.5, 8), 7);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(215, 225, 235));
    p.setBrush(face);
    p.drawEllipse(c, 6, 6);
    p.setPen(QPen(QColor(210, 30, 30), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(3.5, -2.5)); // second hand
    p.setPen(QPen(kOutline, 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c, c + QPointF(0, -4.5)); // minute hand
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(c, 1, 1);
}

// A globe with its meridians and parallels.
void drawGlobe(QPainter& p) {
    const QPointF c(7.5, 7.5);
    QRadialGradient sea(QPointF(5.5, 5), 8);
    sea.setColorAt(0, QColor(120, 190, 255));
    sea.setColorAt(1, QColor(20, 90, 190));
    p.setPen(QPen(QColor(15, 55, 120), 1));
    p.setBrush(sea);
    p.drawEllipse(c, 7, 7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(235, 245, 255), 1));
    p.drawEllipse(c, 3, 6.5);
    p.drawLine(QPointF(7.5, 1), QPointF(7.5, 14));
    p.drawLine(QPointF(1, 7.5), QPointF(14, 7.5));
    p.drawLine(QPointF(2.5, 3.5), QPointF(12.5, 3.5));
    p.drawLine(QPointF(2.5, 11.5), QPointF(12.5, 11.5));
}

// A page with a turned-down corner and a green plus.
void drawNew(QPainter& p) {
    QPainterPath page;
    page.moveTo(2.5, 0.5);
    page.lineTo(9.5, 0.5);
    page.lineTo(13.5, 4.5);
    page.lineTo(13.5, 15.5);
    page.lineTo(2.5, 15.5);
    page.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(210, 210, 220));
    QPainterPath corner;
    corner.moveTo(9.5, 0.5);
    corner.lineTo(9.5, 4.5);
    corner.lineTo(13.5, 4.5);
    corner.closeSubpath();
    p.drawPath(corner);
    // The plus, outlined so it stands out on the page.
    QPainterPath upright, across;
    upright.addRect(QRectF(9.5, 7.5, 3, 8));
    across.addRect(QRectF(7, 10, 8, 3));
    const QPainterPath plus = upright.united(across);
    p.setPen(QPen(QColor(20, 90, 20), 1));
    p.setBrush(QColor(60, 180, 60));
    p.drawPath(plus);
}

// A red cross.
void drawDelete(QPainter& p) {
    const qreal w = 2;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(-6.5, -w, 13, 2 * w), 1, 1);
    QTransform t;
    t.translate(8, 8);
    t.rotate(45);
    const QPainterPath one = t.map(bar);
    t.rotate(90);
    const QPainterPath cross = one.united(t.map(bar));
    p.setPen(QPen(QColor(120, 10, 10), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(220, 40, 40));
    p.drawPath(cross);
}

// A circular arrow turning back, for "start again from the built-in list".
void drawReset(QPainter& p) {
    const QPointF c(7.5, 9.5);
    const qreal r = 5;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Clockwise from the upper right all the way round to the upper left,
    // leaving a gap at the top that the head points into.
    const qreal start = 40, sweep = -290;
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, sweep);
    const QColor blue(25, 95, 195);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(blue, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    // Head at the end of the arc, pointing along the way round.
    const qreal a = qDegreesToRadians(start + sweep);
    const QPointF end = c + QPointF(qCos(a), -qSin(a)) * r;
    const QPointF along(qSin(a), qCos(a)); // clockwise direction of travel, y down
    const QPointF across(-along.y(), along.x());
    QPolygonF head;
    head << end + along * 4 << end + across * 3.5 << end - across * 3.5;
    p.setPen(QPen(blue, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(blue);
    p.drawPolygon(head);
}

// A computer mouse with its cord, and a pointer arrow gliding past: the
// About box picture (64 x 88).
void drawMouse(QPainter& p) {
    // Cord.
    QPainterPath cord;
    cord.moveTo(32, 26);
    cord.cubicTo(32, 14, 44, 16, 46, 8);
    cord.cubicTo(47, 4, 44, 2, 42, 1);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 60, 70), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cord);

    // Body.
    const QRectF body(10, 24, 44, 62);
    QLinearGradient shade(body.topLeft(), body.topRight());
    shade.setColorAt(0, QColor(250, 250, 252));
    shade.setColorAt(0.6, QColor(220, 224, 232));
    shade.setColorAt(1, QColor(170, 176, 190));
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(shade);
    p.drawRoundedRect(body, 21, 24);

    // Buttons and wheel.
    p.setPen(QPen(kOutline, 1.2));
    p.drawLine(QPointF(10.5, 50), QPointF(53.5, 50));
    p.drawLine(QPointF(32, 24.5), QPointF(32, 50));
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(29.5, 30, 5, 11), 2.5, 2.5);

    // Pointer arrow with a dotted trail, the program's own business.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 120, 200));
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(3 + i * 4.5, 62 - i * 3.0), 1.3, 1.3);
    QPolygonF arrow;
    arrow << QPointF(22, 48) << QPointF(22, 66) << QPointF(26.5, 61.5) << QPointF(30, 69)
          << QPointF(33, 67.5) << QPointF(29.5, 60.5) << QPointF(35.5, 60.5);
    p.setPen(QPen(Qt::black, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

// The window icon: a pointer arrow with a dotted trail on a teal tile, in a
// 32 x 32 box. The shapes are data so that the PNGs and the scalable SVG of
// the desktop icon are drawn from the same figures.
namespace appicon {
const QRectF kTile(1.5, 1.5, 29, 29);
constexpr qreal kTileRadius = 6;
const QColor kTileTop(40, 170, 170), kTileBottom(10, 110, 120), kTileEdge(5, 70, 80);
constexpr qreal kTileEdgeWidth = 1;
const QColor kTrail(200, 245, 245);
constexpr qreal kTrailRadius = 1.2;
const QPointF kTrailDots[] = {{6, 24}, {9.5, 21.5}, {13, 19}};
const QPointF kArrow[] = {{14, 5},    {14, 23},     {18.5, 18.5}, {22, 26},
                          {25, 24.5}, {21.5, 17.5}, {27.5, 17.5}};
constexpr qreal kArrowEdgeWidth = 1.3;
} // namespace appicon

void drawAppIcon(QPainter& p) {
    using namespace appicon;
    QLinearGradient tile(QPointF(0, 0), QPointF(0, 32));
    tile.setColorAt(0, kTileTop);
    tile.setColorAt(1, kTileBottom);
    p.setPen(QPen(kTileEdge, kTileEdgeWidth));
    p.setBrush(tile);
    p.drawRoundedRect(kTile, kTileRadius, kTileRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(kTrail);
    for (const QPointF& dot : kTrailDots)
        p.drawEllipse(dot, kTrailRadius, kTrailRadius);
    p.setPen(QPen(Qt::black, kArrowEdgeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(kArrow, int(std::size(kArrow)));
}

// The same icon as SVG text, for the hicolor theme's scalable folder.
QByteArray appIconSvg() {
    using namespace appicon;
    const auto num = [](qreal v) { return QByteArray::number(v, 'g', 6); };
    const auto rgb = [](const QColor& c) { return c.name().toLatin1(); };
    QByteArray arrow;
    for (const QPointF& pt : kArrow)
        arrow += (arrow.isEmpty() ? "" : " ") + num(pt.x()) + "," + num(pt.y());
    QByteArray svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
           "viewBox=\"0 0 32 32\">\n";
    svg += "  <defs>\n    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"32\" "
           "gradientUnits=\"userSpaceOnUse\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + rgb(kTileTop) + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + rgb(kTileBottom) + "\"/>\n";
    svg += "    </linearGradient>\n  </defs>\n";
    svg += "  <rect x=\"" + num(kTile.x()) + "\" y=\"" + num(kTile.y()) + "\" width=\"" +
           num(kTile.width()) + "\" height=\"" + num(kTile.height()) + "\" rx=\"" +
           num(kTileRadius) + "\" fill=\"url(#tile)\" stroke=\"" + rgb(kTileEdge) +
           "\" stroke-width=\"" + num(kTileEdgeWidth) + "\"/>\n";
    for (const QPointF& dot : kTrailDots)
        svg += "  <circle cx=\"" + num(dot.x()) + "\" cy=\"" + num(dot.y()) + "\" r=\"" +
               num(kTrailRadius) + "\" fill=\"" + rgb(kTrail) + "\"/>\n";
    svg += "  <polygon points=\"" + arrow + "\" fill=\"#ffffff\" stroke=\"#000000\" " +
           "stroke-width=\"" + num(kArrowEdgeWidth) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
    svg += "</svg>\n";
    return svg;
}

// Draws a picture from its base-size coordinates into an image `scale` times
// as large.
QImage drawPicture(QSize base, qreal scale, const std::function<void(QPainter&)>& draw) {
    QImage image((QSizeF(base) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    draw(p);
    return image;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writePng(const QString& path, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") && writeFile(path, bytes);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    struct Picture {
        const char* name;
        QSize base;
        void (*draw)(QPainter&);
    };
    const Picture pictures[] = {{"timer", {16, 16}, drawTimer},   {"sites", {16, 16}, drawGlobe},
                                {"new", {16, 16}, drawNew},       {"delete", {16, 16}, drawDelete},
                                {"reset", {16, 16}, drawReset},   {"about", {64, 88}, drawMouse},
                                {"tavrin", {32, 32}, drawAppIcon}};
    bool ok = true;
    for (const Picture& pic : pictures)
        for (int scale : {1, 2}) {
            const QString file = folder + "/" + pic.name +
                                 (scale == 1 ? QString() : QString("@%1x").arg(scale)) + ".png";
            ok = writePng(file, drawPicture(pic.base, scale, pic.draw)) && ok;
        }

    // The desktop icon in the hicolor theme: the window icon at the usual
    // sizes, and the same shapes as SVG.
    const QString theme = folder + "/hicolor/";
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = theme + QString("%1x%1/apps/tavrin.png").arg(size);
        ok = writePng(file, drawPicture({32, 32}, size / 32.0, drawAppIcon)) && ok;
    }
    ok = writeFile(theme + "scalable/apps/tavrin.svg", appIconSvg()) && ok;
    return ok ? 0 : 1;
}
