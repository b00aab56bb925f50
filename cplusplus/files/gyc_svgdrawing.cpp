/*
 * Turns the root element's size and preserveAspectRatio attributes into the rectangle Qt SVG draws
 * into. root() reads the attributes as written. render() asks placed() for a rectangle only when
 * the drawing has a viewBox, and placed() reads the attribute through fit(). Qt SVG is then told
 * to ignore the aspect ratio, so it maps the viewBox exactly onto that rectangle, and the area's
 * clip cuts off whatever lies outside.
 */
#include "files/gyc_svgdrawing.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace {

// The fit that preserveAspectRatio names: where the viewBox goes in the
// room left over (0 at the start, 0.5 in the middle, 1 at the end).
struct Fit
{
    bool stretch = false;
    bool slice = false;
    double alignX = 0.5;
    double alignY = 0.5;
};

// "[defer] <align> [meet | slice]"; anything else is the default.
Fit fit(const QString &preserveAspectRatio)
{
    // simplified() folds runs of whitespace into single spaces, so " defer  xMinYMax   slice "
    // splits into three words, and "defer" is then dropped.
    QStringList words = preserveAspectRatio.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.constFirst() == QLatin1String("defer"))
        words.removeFirst();
    // With more than two words left, as in "xMidYMid meet extra", the value is not valid and the
    // default (meet, centred) is used.
    if (words.isEmpty() || words.size() > 2)
        return {};
    Fit found;
    if (words.size() == 2) {
        if (words.at(1) == QLatin1String("slice"))
            found.slice = true;
        else if (words.at(1) != QLatin1String("meet"))
            return {};
    }
    const QString &align = words.constFirst();
    if (align == QLatin1String("none")) {
        found.stretch = true;
        return found;
    }
    const auto position = [](QStringView word) {
        if (word == QLatin1String("Min"))
            return 0.0;
        if (word == QLatin1String("Mid"))
            return 0.5;
        return word == QLatin1String("Max") ? 1.0 : -1.0;
    };
    // xMinYMin ... xMaxYMax
    if (align.size() != 8 || align.at(0) != QLatin1Char('x') || align.at(4) != QLatin1Char('Y'))
        return {};
    // Characters 1 to 3 and 5 to 7 hold the two positions: "xMaxYMin" gives alignX 1.0 from "Max"
    // and alignY 0.0 from "Min".
    found.alignX = position(QStringView(align).mid(1, 3));
    found.alignY = position(QStringView(align).mid(5, 3));
    // One unknown word, such as "xMudYMid", makes the whole value count as the default rather than
    // half of it.
    if (found.alignX < 0 || found.alignY < 0)
        return {};
    return found;
}

} // namespace

GYCSvgDrawing::Root GYCSvgDrawing::root(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        // Only the first start element, the root, is looked at; a document with none yields a Root
        // whose fields are all empty.
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = reader.attributes();
            return {attributes.value(QLatin1String("width")).toString(),
                    attributes.value(QLatin1String("height")).toString(),
                    attributes.value(QLatin1String("viewBox")).toString(),
                    attributes.value(QLatin1String("preserveAspectRatio")).toString()};
        }
    }
    return {};
}

QRectF GYCSvgDrawing::placed(const QString &preserveAspectRatio, const QSizeF &viewBox, const QRectF &area)
{
    const Fit how = fit(preserveAspectRatio);
    if (how.stretch || viewBox.isEmpty())
        return area;
    const double scaleX = area.width() / viewBox.width();
    const double scaleY = area.height() / viewBox.height();
    // For an area of 200×100 and a viewBox of 100×100, scaleX is 2 and scaleY is 1. Meet takes 1,
    // giving 100×100 at x = (200−100)·0.5 = 50 for xMid. Slice takes 2, giving 200×200 at y =
    // (100−200)·0.5 = −50 for yMid.
    const QSizeF size = viewBox * (how.slice ? qMax(scaleX, scaleY) : qMin(scaleX, scaleY));
    return QRectF(area.x() + (area.width() - size.width()) * how.alignX,
                  area.y() + (area.height() - size.height()) * how.alignY, size.width(), size.height());
}

void GYCSvgDrawing::render(QSvgRenderer &renderer, const Root &root, QPainter &painter, const QRectF &area)
{
    // Qt SVG maps the viewBox onto the rectangle it is given, as it is.
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    // The viewBox attribute's text decides the case; without one, the target is the area itself
    // and the picture is stretched over it.
    const QRectF target =
        root.viewBox.trimmed().isEmpty() ? area : placed(root.preserveAspectRatio, renderer.viewBoxF().size(), area);
    painter.save();
    // The clip matters for "slice", whose target reaches past the area; save() and restore() keep
    // it from outlasting this drawing.
    painter.setClipRect(area, Qt::IntersectClip);
    renderer.render(&painter, target);
    painter.restore();
}
