#include "files/plugins/gyc_loadfile_qtsvg.h"

#include "files/gyc_loadhelpers.h"
#include "files/gyc_svgdocument.h"
#include "files/gyc_svgdrawing.h"

#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>
#include <limits>

namespace {

// A width or height in pixels as Qt SVG counts it (90 to the inch, points
// and picas taken as pixels), before it cuts the fraction off; -1 for a
// percentage (Qt SVG rounds those itself), for none, or for what is no
// length.
double absoluteLength(const QString &text)
{
    QStringView number = QStringView(text).trimmed();
    double factor = 1.0;
    if (number.isEmpty() || number.endsWith(QLatin1Char('%')))
        return -1;
    static const struct
    {
        const char *unit;
        double factor;
    } units[] = {{"px", 1.0}, {"pc", 1.0}, {"pt", 1.0}, {"mm", 3.543307}, {"cm", 35.43307}, {"in", 90.0}};
    for (const auto &unit : units) {
        if (number.endsWith(QLatin1String(unit.unit))) {
            number.chop(2);
            factor = unit.factor;
            break;
        }
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(number.trimmed(), &ok);
    return ok && std::isfinite(value) && value >= 0 ? value * factor : -1;
}

// The viewBox's width and height; -1 each where it gives none.
QSizeF viewBoxSize(const QString &viewBox)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList numbers = viewBox.trimmed().split(separators, Qt::SkipEmptyParts);
    bool okWidth = false;
    bool okHeight = false;
    const double width = numbers.size() == 4 ? QLocale::c().toDouble(numbers.at(2), &okWidth) : -1;
    const double height = numbers.size() == 4 ? QLocale::c().toDouble(numbers.at(3), &okHeight) : -1;
    return okWidth && okHeight ? QSizeF(width, height) : QSizeF(-1, -1);
}

// One side of the drawing in pixels, as its root gives it: a length, a
// percentage of the viewBox's side, or that side where none is given; -1
// where it cannot be told.
double declaredSide(const QString &attribute, double viewBoxSide)
{
    const QStringView text = QStringView(attribute).trimmed();
    if (text.isEmpty())
        return viewBoxSide;
    if (!text.endsWith(QLatin1Char('%')))
        return absoluteLength(attribute);
    bool ok = false;
    const double percent = QLocale::c().toDouble(text.chopped(1).trimmed(), &ok);
    return ok && viewBoxSide >= 0 ? percent / 100 * viewBoxSide : -1;
}

// Whether the drawing is wider or taller than a size can hold (Qt SVG
// refuses such a drawing as invalid).
bool beyondSize(const GYCSvgDrawing::Root &root)
{
    const QSizeF viewBox = viewBoxSize(root.viewBox);
    const double largest = double(std::numeric_limits<int>::max());
    return declaredSide(root.width, viewBox.width()) > largest || declaredSide(root.height, viewBox.height()) > largest;
}

// One side of the natural size: Qt SVG's whole pixels (`cut`), or the
// length the file gives rounded, where Qt SVG came to its number by
// cutting that length's fraction off.
int roundedSide(int cut, const QString &attribute)
{
    const double length = absoluteLength(attribute);
    if (length < 0 || length >= double(std::numeric_limits<int>::max()) || int(length) != cut)
        return cut;
    return length > 0 ? qMax(1, qRound(length)) : 0;
}

// The drawing's size in whole pixels: its width and height rounded, where
// Qt SVG cuts their fractions off (15.9 is 16 pixels, not 15). A side of
// more than nothing but less than half a pixel keeps one pixel. Empty for
// a drawing of no size.
QSize naturalSize(const GYCSvgDrawing::Root &root, const QSvgRenderer &renderer)
{
    const QSize cut = renderer.defaultSize();
    const QSize size(roundedSide(cut.width(), root.width), roundedSide(cut.height(), root.height));
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

} // namespace

QString GYCLoadFileQtSVG::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    QSvgRenderer renderer;
    GYCSvgDrawing::Root root;
    {
        QByteArray document;
        const QString text = GYCSvgDocument::read(filename, document);
        if (!text.isEmpty())
            return text;
        root = GYCSvgDrawing::root(document);
        if (beyondSize(root))
            return GYCLoadHelpers::failQuoted(GYCLoadHelpers::beyondSizeText());
        if (!renderer.load(document) || !renderer.isValid())
            return GYCLoadHelpers::failQuoted(QStringLiteral("Error: invalid svg file"));
        origSize = naturalSize(root, renderer);
    }
    if (origSize.isEmpty())
        return GYCLoadHelpers::failQuoted(GYCLoadHelpers::noSizeText());

    QSize size = origSize;
    if (maxSize.width() >= 6 || maxSize.height() >= 6)
        size = origSize.scaled(maxSize, Qt::KeepAspectRatio);
    // a thin drawing keeps a line of pixels
    size = size.expandedTo(QSize(1, 1));
    // The rendering and its copy handed over to the previewer: a drawing
    // loses nothing drawn smaller.
    size = GYCLoadHelpers::clampToBudget(size, 2.0);
    img = QImage(size, QImage::Format_ARGB32);
    if (img.isNull())
        return GYCLoadHelpers::failQuoted(QStringLiteral("Not enough memory to render the svg file"));
    img.fill(Qt::transparent);
    QPainter painter(&img);
    GYCSvgDrawing::render(renderer, root, painter, img.rect());
    painter.end();
    return {};
}
