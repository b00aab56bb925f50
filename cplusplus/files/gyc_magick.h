#pragma once

#include <Magick++.h>

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Everything Glimmora does with ImageMagick beyond reading a file, in one
// place: the security policy, the resize rule and the way to Qt. Debian 12
// ships Magick++ 6.9, elsewhere it is 7: what the two do differently is
// dealt with here and nowhere else (the policy, which neither Magick++
// wraps, goes straight to MagickCore; linear RGB and the setter of a bare
// colour space label differ in name).
namespace GYCMagick {

// Brings ImageMagick up once, before its first use: the library itself,
// the security policy, the resource limits and the decoder's temporary
// folder (see gycInitDecoding). Only the first call does anything.
void initialise();

// Coders that must never run on a file the user merely looks at: scripts
// (MSL), coders that fetch from the network or the X server, and
// EPHEMERAL, which deletes the file it read. ImageMagick falls back to a
// file's ending when the content says nothing, so the ending alone would
// choose them.
const QStringList &deniedCoders();
bool isDeniedCoder(const QString &coder);

// Denies the coders above and "@" file indirection, on top of the
// system's own policy. Called once, right after ImageMagick is
// initialised; false when ImageMagick did not take the policy.
bool applySecurityPolicy();

// Points ImageMagick's temporary files (copies for coders that read
// through another format, the links it hands to delegates, which name the
// file viewed) into folder instead of TMPDIR. The folder is not made here.
// False when ImageMagick did not take it.
bool setTemporaryFolder(const QString &folder);

// Limits ImageMagick's own resources (memory, mapped memory, disk, the
// sides of an image) to what a decode within the pixel budget may need.
void applyResourceLimits();

// Every coder name this ImageMagick reads with, in upper case (aliases
// such as JPG included).
QStringList readableCoders();

// Whether the policy in force lets ImageMagick read with this coder.
bool readAllowed(const QString &coder);

// The coder ImageMagick's detection names for the first bytes of a file
// (its magic patterns, then the coders' own tests), "" when they name
// none. Unlike a read without a coder, the file's name is not looked at:
// ImageMagick would otherwise take an unknown ending for a coder's name.
QString coderByContent(const QString &path);

// Makes the next ping or read into `image` look at one page of the file
// only (a document's page, an animation's frame, the first image of a
// layered file): unless told which, ImageMagick reads every page, and
// Magick++ keeps the first. Returns the name to ping or read: the path
// with the page in ImageMagick's scene syntax ("path[2]"), which every
// coder honours (some read the pages before it, ImageMagick then keeps
// the page asked for), or the path itself where a name ending in "]"
// leaves no room for it (the page then goes by the image's options,
// which the first page always follows).
std::string onePage(Magick::Image &image, const std::string &path, size_t page);

// Resizes to exactly `target`: scaling for anything larger than 299
// pixels on a side, the cheaper thumbnail (which also drops metadata, but
// keeps the colour profile) below. Throws Magick::Exception.
void resize(Magick::Image &image, const QSize &target);

// The image as Qt sees it, its pixels copied into a QImage of 8 bits a
// sample: Format_ARGB32 when it has an alpha channel, Format_RGB32 when
// not. Linear light and other colour models become sRGB on the way, an
// RGB colour profile goes along as the QImage's colour space (and the
// pixels as they are). Within the limit Qt's readers keep for one image. "" when `img` holds the image, otherwise the logged error
// text and a null `img`.
QString toQImage(Magick::Image &image, QImage &img);

} // namespace GYCMagick
