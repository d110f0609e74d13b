#include "platform/gui/ProgramIcon.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace platform {

namespace {

// Every picture is drawn on a 256 x 256 grid and scaled to the size asked
// for: a rounded tile in the program's colour with a white sign on it.
constexpr double kGrid = 256.0;
const QColor kSign(255, 255, 255);
const QColor kWater(150, 210, 240);

QColor TileColour(Program program) {
    switch (program) {
    case Program::DOMonitor: return {24, 132, 150};
    case Program::LoggerII: return {44, 90, 168};
    case Program::FlowMonitor: return {36, 132, 84};
    case Program::Access: return {214, 104, 28};
    }
    return {90, 90, 90};
}

void DrawTile(QPainter& p, const QColor& colour) {
    QLinearGradient shade(0, 16, 0, 240);
    shade.setColorAt(0, colour.lighter(120));
    shade.setColorAt(1, colour.darker(125));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 44, 44);
}

// A drop of water with bubbles of oxygen in it.
void DrawDrop(QPainter& p, const QColor& tile) {
    const QPointF centre(128, 152);
    const double radius = 62;
    const QPointF tip(128, 38);
    // The drop's sides run from the tip to where they touch the round.
    const double d = centre.y() - tip.y();
    const double angle = std::acos(radius / d);
    const double dx = radius * std::sin(angle);
    const double dy = radius * std::cos(angle);
    QPainterPath drop;
    drop.addEllipse(centre, radius, radius);
    QPainterPath cone;
    cone.moveTo(tip);
    cone.lineTo(centre.x() + dx, centre.y() - dy);
    cone.lineTo(centre.x() - dx, centre.y() - dy);
    cone.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kSign);
    p.drawPath(drop.united(cone));
    p.setBrush(tile);
    p.drawEllipse(QPointF(108, 168), 17, 17);
    p.drawEllipse(QPointF(148, 140), 12, 12);
    p.drawEllipse(QPointF(146, 186), 9, 9);
}

// A logger: a box with a bar chart of its readings, and its cable.
void DrawLogger(QPainter& p, const QColor& tile) {
    p.setPen(QPen(kSign, 16, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(128, 186), QPointF(128, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(kSign);
    p.drawRoundedRect(QRectF(54, 58, 148, 134), 16, 16);
    p.setBrush(tile);
    const double bottom = 170;
    const double tops[] = {128, 92, 110};
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(76 + 38.0 * i, tops[i], 28, bottom - tops[i]));
}

// A pipe seen end on, part full, with the water's surface.
void DrawPipe(QPainter& p) {
    const QPointF centre(128, 128);
    QPainterPath inside;
    inside.addEllipse(centre, 72, 72);
    p.save();
    p.setClipPath(inside);
    p.setPen(Qt::NoPen);
    p.setBrush(kWater);
    p.drawRect(QRectF(40, 138, 176, 80));
    p.restore();
    p.setPen(QPen(kSign, 18));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 80, 80);
    p.setPen(QPen(kSign, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(72, 138), QPointF(184, 138));
}

// A radio mast sending to either side.
void DrawMast(QPainter& p) {
    const QPointF top(128, 104);
    p.setPen(QPen(kSign, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(top, QPointF(96, 214));
    p.drawLine(top, QPointF(160, 214));
    p.drawLine(QPointF(108, 172), QPointF(148, 172));
    p.setPen(QPen(kSign, 12, Qt::SolidLine, Qt::RoundCap));
    for (double r : {34.0, 62.0, 90.0}) {
        const QRectF round(top.x() - r, top.y() - r, 2 * r, 2 * r);
        p.drawArc(round, 140 * 16, 80 * 16);  // to the left
        p.drawArc(round, -40 * 16, 80 * 16);  // to the right
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kSign);
    p.drawEllipse(top, 14, 14);
}

} // namespace

const char* ProgramFileName(Program program) {
    switch (program) {
    case Program::DOMonitor: return "TavimoDOMonitor";
    case Program::LoggerII: return "TavimoLoggerII";
    case Program::FlowMonitor: return "TavimoFlowMonitor";
    case Program::Access: return "TavimoAccess";
    }
    return "";
}

QImage DrawProgramIcon(Program program, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kGrid, size / kGrid);
    const QColor tile = TileColour(program);
    DrawTile(p, tile);
    switch (program) {
    case Program::DOMonitor: DrawDrop(p, tile); break;
    case Program::LoggerII: DrawLogger(p, tile); break;
    case Program::FlowMonitor: DrawPipe(p); break;
    case Program::Access: DrawMast(p); break;
    }
    p.end();
    return image;
}

QIcon ProgramIcon(Program program) {
    QIcon icon;
    for (int size : kProgramIconSizes) icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(program, size)));
    return icon;
}

void SetProgramIcon(Program program) { QGuiApplication::setWindowIcon(ProgramIcon(program)); }

} // namespace platform
