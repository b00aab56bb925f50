#include "singletons/gyc_scriptsother.h"

#include <QClipboard>
#include <QColorSpace>
#include <QColorTransform>
#include <QCoreApplication>
#include <QThread>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QStringList>
#include <QtDebug>

#include <lcms2.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The keys whose names differ from, or must not depend on, Qt's own key
// sequence texts. An empty name means the key has none.
QString fixedKeyName(Qt::Key keycode, bool *known)
{
    *known = true;
    if (keycode >= Qt::Key_F1 && keycode <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(keycode - Qt::Key_F1 + 1);

    switch (keycode) {
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_Escape: return QStringLiteral("Esc");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("Tab");
    case Qt::Key_Return: return QStringLiteral("Return");
    case Qt::Key_Enter: return QStringLiteral("Enter");
    case Qt::Key_Insert: return QStringLiteral("Insert");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_Pause: return QStringLiteral("Pause");
    case Qt::Key_Print: return QStringLiteral("Print");
    case Qt::Key_SysReq: return QStringLiteral("SysReq");
    case Qt::Key_Clear: return QStringLiteral("Clear");
    case Qt::Key_Home: return QStringLiteral("Home");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Right: return QStringLiteral("Right");
    case Qt::Key_Down: return QStringLiteral("Down");
    case Qt::Key_PageUp: return QStringLiteral("Page Up");
    case Qt::Key_PageDown: return QStringLiteral("Page Down");
    case Qt::Key_CapsLock: return QStringLiteral("CapsLock");
    case Qt::Key_NumLock: return QStringLiteral("NumLock");
    case Qt::Key_ScrollLock: return QStringLiteral("ScrollLock");
    case Qt::Key_Super_L: return QStringLiteral("Super L");
    case Qt::Key_Super_R: return QStringLiteral("Super R");
    case Qt::Key_Menu: return QStringLiteral("Menu");
    case Qt::Key_Hyper_L: return QStringLiteral("Hyper L");
    case Qt::Key_Hyper_R: return QStringLiteral("Hyper R");
    case Qt::Key_Help: return QStringLiteral("Help");
    case Qt::Key_Direction_L: return QStringLiteral("Direction L");
    case Qt::Key_Direction_R: return QStringLiteral("Direction R");
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt: return QString();
    default: break;
    }
    *known = false;
    return QString();
}

// At least two digits: "0" in front of 0 to 9.
QString twoDigits(int value)
{
    return (value >= 0 && value <= 9) ? QStringLiteral("0%1").arg(value) : QStringLiteral("%1").arg(value);
}

// How Little CMS reads the pixels of an image format, and what the
// converted image is made of. Alpha formats stay alpha formats; the alpha
// or filler channel is copied over by the transform.
struct LcmsConversion
{
    QImage::Format source;
    cmsUInt32Number typeRead;
    QImage::Format result;
    cmsUInt32Number typeWritten;
};

// Format_RGB32 and Format_ARGB32 hold each pixel as one native 32-bit word.
constexpr cmsUInt32Number lcmsTypeArgb32 = (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) ? TYPE_BGRA_8 : TYPE_ARGB_8;

constexpr LcmsConversion lcmsConversions[] = {
    {QImage::Format_RGB32, lcmsTypeArgb32, QImage::Format_RGB32, lcmsTypeArgb32},
    {QImage::Format_ARGB32, lcmsTypeArgb32, QImage::Format_ARGB32, lcmsTypeArgb32},
    {QImage::Format_RGB888, TYPE_RGB_8, QImage::Format_RGB888, TYPE_RGB_8},
    {QImage::Format_RGBX8888, TYPE_RGBA_8, QImage::Format_RGBX8888, TYPE_RGBA_8},
    {QImage::Format_RGBA8888, TYPE_RGBA_8, QImage::Format_RGBA8888, TYPE_RGBA_8},
    {QImage::Format_Grayscale8, TYPE_GRAY_8, QImage::Format_Grayscale8, TYPE_GRAY_8},
    {QImage::Format_RGBX64, TYPE_RGBA_16, QImage::Format_RGBX64, TYPE_RGBA_16},
    {QImage::Format_RGBA64, TYPE_RGBA_16, QImage::Format_ARGB32, lcmsTypeArgb32},
    {QImage::Format_Grayscale16, TYPE_GRAY_16, QImage::Format_Grayscale16, TYPE_GRAY_16},
    {QImage::Format_BGR888, TYPE_BGR_8, QImage::Format_BGR888, TYPE_BGR_8},
};

const LcmsConversion *lcmsConversionFor(QImage::Format format)
{
    for (const LcmsConversion &conversion : lcmsConversions) {
        if (conversion.source == format)
            return &conversion;
    }
    return nullptr;
}

struct LcmsProfileCloser
{
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
struct LcmsTransformDeleter
{
    void operator()(void *transform) const { cmsDeleteTransform(transform); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformDeleter>;

// True when some pixel has a colour other than pure black, alpha aside: a
// pixel whose QColor::black() is below 255, tested on its 8-bit channels
// without building a QColor for each. Rows first, so that the usual image
// ends at its first pixel.
bool hasNonBlackPixel(const QImage &img)
{
    const int width = img.width();
    const int height = img.height();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((img.pixel(x, y) & RGB_MASK) != 0)
                return true;
        }
    }
    return false;
}

// sRGB's transfer curve, from a stored value to light (0 to 1).
double srgbToLinear(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// True when a colour space shows its pixels as sRGB does, or so nearly that
// no conversion is worth it: its primaries, white point and transfer curve
// within a small tolerance of sRGB's (a PNG whose gamma and chromaticity
// chunks describe sRGB, with a plain gamma of 2.2 in place of sRGB's curve,
// is one). Tested on a grid of colours carried into sRGB: each channel may
// move by at most 1 % of full light.
bool isEffectivelySrgb(const QColorSpace &space)
{
    static const QColorSpace srgb(QColorSpace::SRgb);
    if (space == srgb)
        return true;
    const QColorTransform toSrgb = space.transformationToColorSpace(srgb);
    if (toSrgb.isIdentity())
        return true;
    constexpr double tolerance = 0.01;
    constexpr int steps[] = {0, 24, 64, 128, 192, 255};
    for (int r : steps) {
        for (int g : steps) {
            for (int b : steps) {
                const QRgba64 in = QRgba64::fromRgba(quint8(r), quint8(g), quint8(b), 255);
                const QRgba64 out = toSrgb.map(in);
                const std::array<std::pair<quint16, quint16>, 3> channels{
                    {{in.red(), out.red()}, {in.green(), out.green()}, {in.blue(), out.blue()}}};
                for (const auto &[before, after] : channels) {
                    if (std::abs(srgbToLinear(before / 65535.0) - srgbToLinear(after / 65535.0)) > tolerance)
                        return false;
                }
            }
        }
    }
    return true;
}

QString profileDescription(cmsHPROFILE profile)
{
    wchar_t description[100] = {};
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", description, sizeof(description));
    return QString::fromWCharArray(description);
}

} // namespace

GYCScriptsOther &GYCScriptsOther::get()
{
    static GYCScriptsOther instance;
    return instance;
}

GYCScriptsOther::GYCScriptsOther()
{
    // The image-loading thread may be the first to ask for this object; its
    // signals and later its downloads belong to the GUI thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && thread() != app->thread())
        moveToThread(app->thread());
}

QString GYCScriptsOther::keycodeToString(Qt::KeyboardModifiers modifiers, Qt::Key keycode) const
{
    static constexpr struct {
        Qt::KeyboardModifier flag;
        const char *name;
    } modifierNames[] = {
        {Qt::ControlModifier, "Ctrl"},
        {Qt::AltModifier, "Alt"},
        {Qt::ShiftModifier, "Shift"},
        {Qt::MetaModifier, "Meta"},
        {Qt::KeypadModifier, "Keypad"},
    };

    QStringList names;
    for (const auto &modifier : modifierNames) {
        if (modifiers.testFlag(modifier.flag))
            names << QLatin1String(modifier.name);
    }

    bool known = false;
    QString keyName = fixedKeyName(keycode, &known);
    if (!known)
        keyName = QKeySequence(QKeyCombination(keycode)).toString(QKeySequence::PortableText);

    QString result = names.join(QLatin1Char('+'));
    if (!names.isEmpty())
        result += QLatin1Char('+');
    return result + keyName;
}

QString GYCScriptsOther::convertSecondsToHumandFriendly(int secs, int reference) const
{
    const bool noReference = (reference == -1);
    const int s = secs % 60;

    if ((noReference && secs < 60) || (reference >= 0 && reference <= 59))
        return QStringLiteral("%1").arg(secs);

    if ((noReference && secs < 3600) || (reference >= 0 && reference <= 3599))
        return QStringLiteral("%1:%2").arg(secs / 60).arg(twoDigits(s));

    const int m = (secs % 3600) / 60;
    const int h = secs / 3600;
    return QStringLiteral("%1:%2:%3").arg(h).arg(twoDigits(m), twoDigits(s));
}

QSize GYCScriptsOther::fitSizeInsideSize(int w, int h, int maxw, int maxh) const
{
    qDebug() << "args: w h maxw maxh =" << w << h << maxw << maxh;
    return QSize(w, h).scaled(maxw, maxh, Qt::KeepAspectRatio);
}

QString GYCScriptsOther::getDomainOfUrl(const QString &url) const
{
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return QString();

    const QStringList schemeAndRest = url.split(QStringLiteral("://"));
    const QString host = schemeAndRest.at(1).split(QLatin1Char('/')).constFirst();
    return QStringLiteral("%1://%2").arg(schemeAndRest.constFirst(), host);
}

QString GYCScriptsOther::getClipboardContents() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void GYCScriptsOther::copyTextToClipboard(const QString &txt) const
{
    QGuiApplication::clipboard()->setText(txt, QClipboard::Clipboard);
}

bool GYCScriptsOther::isSystemTrayAvailable() const
{
    if (m_systemTrayCheck)
        return m_systemTrayCheck();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QRect GYCScriptsOther::getAvailableScreenGeometry(int x, int y) const
{
    QScreen *screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect GYCScriptsOther::getWindowFrameGeometry(QWindow *window) const
{
    return window ? window->frameGeometry() : QRect();
}

int GYCScriptsOther::toLcmsFormat(QImage::Format format) const
{
    const LcmsConversion *conversion = lcmsConversionFor(format);
    return conversion ? int(conversion->typeRead) : 0;
}

bool GYCScriptsOther::applyEmbeddedColorProfile(QImage &img) const
{
    qDebug() << "args: img";

    // A picture without a profile, or with one that is sRGB in all but
    // name, is shown as it is: nothing to convert and nothing to report.
    const QColorSpace space = img.colorSpace();
    const QByteArray icc = space.iccProfile();
    if (icc.isEmpty())
        return false;
    if (space.isValid() && isEffectivelySrgb(space)) {
        qDebug() << "The picture's colour space is sRGB: nothing to convert";
        return false;
    }

    const LcmsConversion *conversion = lcmsConversionFor(img.format());
    if (!conversion) {
        qWarning() << "Unknown image format. Attempting to convert image to format known to LCMS2.";
        img.convertTo(QImage::Format_ARGB32);
        if (img.isNull()) {
            qWarning() << "Error converting image to ARGB32. Not applying color profile.";
            return false;
        }
        conversion = lcmsConversionFor(img.format());
        if (!conversion) {
            qWarning() << "Unable to 'fix' image format. Not applying color profile.";
            return false;
        }
    }

    const LcmsProfile inputProfile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    const LcmsProfile srgbProfile(inputProfile ? cmsCreate_sRGBProfile() : nullptr);

    LcmsTransform transform;
    if (inputProfile && srgbProfile) {
        transform.reset(cmsCreateTransform(inputProfile.get(), conversion->typeRead, srgbProfile.get(),
                                           conversion->typeWritten, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
    }
    if (!transform) {
        qWarning() << "Error creating transform for external color profile";
        return false;
    }

    QImage result(img.size(), conversion->result);
    if (result.isNull()) {
        qWarning() << "Failed to apply external color profile, null image returned";
        return false;
    }

    // Row by row: the rows of an image may be padded beyond their pixels.
    const QImage &source = img;
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y)
        cmsDoTransform(transform.get(), source.constScanLine(y), result.scanLine(y), cmsUInt32Number(width));

    if (!hasNonBlackPixel(result)) {
        qWarning() << "Failed to apply external color profile, image completely black";
        return false;
    }

    qDebug() << "Applying external color profile:" << profileDescription(inputProfile.get());
    img = std::move(result);
    return true;
}
