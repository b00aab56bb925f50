#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The text of an SVG drawing, read within a bound before Qt SVG parses it:
// a plain file as it is, a compressed one (gzip, as in ".svgz") inflated
// piece by piece. Qt SVG inflates compressed data itself without any
// bound, so what it is handed is never compressed.
class GYCSvgDocument
{
public:
    // The most drawing text read: 64 MiB. Large maps and technical
    // drawings stay well below it (tens of MB), Qt SVG parses and draws a
    // drawing of that size within the decoder's time limit and memory, and
    // a small compressed file cannot make the reading itself take long.
    static constexpr qint64 maxBytes = qint64(64) << 20;

    // "" with the drawing's text in document, or the error text: the
    // too-large text for a drawing of more than maxBytes (found out before
    // more than that is held), "Error: invalid svg file" for a file that
    // cannot be read or whose compressed data is damaged.
    static QString read(const QString &path, QByteArray &document);
};
