#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QSvgRenderer;

// How an SVG drawing is drawn into a picture: its viewBox placed in the
// area as the root element's preserveAspectRatio asks (SVG 1.1, 7.8).
// Qt SVG knows only "keep it whole and centred" and "stretch it"; the
// alignments and "slice" are worked out here, and Qt SVG draws into the
// rectangle found. Every rendering of a drawing in the program goes
// through render(), the decoder's and the interface icons' alike.
class GYCSvgDrawing
{
public:
    // What the root element says of the drawing's size and its fit, as
    // written (empty where it says nothing).
    struct Root
    {
        QString width;
        QString height;
        QString viewBox;
        QString preserveAspectRatio;
    };
    static Root root(const QByteArray &document);

    // The rectangle the viewBox (of the size given) fills when the area is
    // the viewport: the whole area for "none" or an empty viewBox; else
    // the viewBox scaled alike in both directions, to fit in whole
    // ("meet", the default) or to cover the area ("slice"), and aligned
    // at its left, middle or right and top, middle or bottom ("xMidYMid"
    // by default). A value that is not valid counts as the default.
    static QRectF placed(const QString &preserveAspectRatio, const QSizeF &viewBox, const QRectF &area);

    // Draws the drawing loaded in renderer into area of painter: its
    // viewBox placed as root says, what lies outside the area cut off. A
    // drawing without a viewBox has the area as its viewport and is
    // stretched over it, as Qt SVG does.
    static void render(QSvgRenderer &renderer, const Root &root, QPainter &painter, const QRectF &area);
};
