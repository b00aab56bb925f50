#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

// What Glimmora reads of a Truevision TGA itself, where the libraries get
// it wrong: the horizontal order of a row, which Qt's reader ignores, grey
// pixels of 16 bits (grey, then alpha), which ImageMagick 6 takes for
// RGB555 colour, and colour maps of 16 bits an entry, of which DevIL sets
// the first entry alone.
namespace GYCTga {

// The 18 bytes every TGA starts with.
struct Header
{
    int idLength = 0;
    int colourMapType = 0;
    // 1 to 3 uncompressed (colour-mapped, true colour, grey), 9 to 11 the
    // same run-length coded
    int imageType = 0;
    int colourMapLength = 0;
    int colourMapDepth = 0;
    QSize size;
    int depth = 0;
    // the image descriptor: bits 0 to 3 the alpha bits of a pixel, bit 4
    // right to left, bit 5 top down
    int descriptor = 0;

    bool grey() const { return imageType == 3 || imageType == 11; }
    bool colourMapped() const { return imageType == 1 || imageType == 9; }
    bool runLength() const { return imageType >= 9; }
    int alphaBits() const { return descriptor & 0x0f; }
    bool rightToLeft() const { return (descriptor & 0x10) != 0; }
    bool topDown() const { return (descriptor & 0x20) != 0; }
    // where the pixels start
    qint64 pixelsOffset() const;
};

// The header of the file at path; none when it is shorter than one or
// cannot be opened.
std::optional<Header> readHeader(const QString &path);

// Whether the TGA at path keeps each row from right to left.
bool storedRightToLeft(const QString &path);

// Whether the header is one of a grey TGA of 16 bits a pixel, which
// ImageMagick 6 reads as colour.
bool isGrey16(const Header &header);

// Whether the header is one of a colour-mapped TGA whose map has entries of
// 15 or 16 bits (RGB555), which DevIL does not read in full.
bool hasColourMap16(const Header &header);

// Why the TGA at path, of this header, cannot be read as the header
// declares it: a colour-mapped picture without a map, or a file that ends
// before its map or its pixels do (a run-length coded one before its
// packets cover every pixel). "" when it holds them all, and for a type
// of picture it does not know.
QString problem(const Header &header, const QString &path);

// A grey TGA's pixels as they are shown (rows from the top, each from the
// left, whatever order the file keeps): grey samples of 8 bits, each
// followed by its alpha sample when the picture has alpha.
struct GreyPixels
{
    QSize size;
    bool alpha = false;
    QByteArray samples;
};

// Reads a grey TGA (image type 3 or 11) of 8 bits a pixel, or of 16 (grey,
// then alpha when the descriptor names alpha bits, otherwise unused). A
// picture of which `copies` images (of four bytes a pixel) do not fit in
// the pixel budget is refused before it is read, with the budget's text.
// "" when `pixels` holds the picture, otherwise the reason.
QString readGrey(const QString &path, double copies, GreyPixels &pixels);

} // namespace GYCTga
