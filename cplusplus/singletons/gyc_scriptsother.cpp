#include "singletons/gyc_scriptsother.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QThread>
#include <QGuiApplication>
#include <QKeySequence>
#include <QStringList>
#include <QtDebug>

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
