/*
 * Holds no state of its own. Each invokable calls the process-wide native object from
 * GYCScriptsOther::get() and returns its answer unchanged. The constructor connects the five
 * native signals straight to this wrapper's signals of the same names, so QML hears the download
 * and instance-message events without knowing the native class.
 */
#include "singletons/gyc_scriptsotherqml.h"

#include "singletons/gyc_scriptsother.h"

// Every wrapper made adds its own set of connections. Qt drops them when the wrapper is destroyed,
// while the native object, a function-local static, outlives it.
GYCScriptsOtherQML::GYCScriptsOtherQML()
{
    GYCScriptsOther &other = GYCScriptsOther::get();
    connect(&other, &GYCScriptsOther::commandLineArgumentReceived, this, &GYCScriptsOtherQML::commandLineArgumentReceived);
    connect(&other, &GYCScriptsOther::downloadStarted, this, &GYCScriptsOtherQML::downloadStarted);
    connect(&other, &GYCScriptsOther::downloadFinished, this, &GYCScriptsOtherQML::downloadFinished);
    connect(&other, &GYCScriptsOther::downloadProgress, this, &GYCScriptsOtherQML::downloadProgress);
    connect(&other, &GYCScriptsOther::downloadCancelled, this, &GYCScriptsOtherQML::downloadCancelled);
}

void GYCScriptsOtherQML::startDownloadOfFile(QString url, QString filename)
{
    // The native side may open a modal save dialog. It reports only through the signals relayed
    // above and returns nothing here.
    GYCScriptsOther::get().startDownloadOfFile(url, filename);
}

void GYCScriptsOtherQML::cancelDownloadOfFile()
{
    // Does nothing while no transfer runs; otherwise downloadCancelled arrives at once and
    // downloadFinished follows when the reply ends.
    GYCScriptsOther::get().cancelDownloadOfFile();
}

QString GYCScriptsOtherQML::keycodeToString(Qt::KeyboardModifiers modifiers, Qt::Key keycode)
{
    return GYCScriptsOther::get().keycodeToString(modifiers, keycode);
}

QSize GYCScriptsOtherQML::fitSizeInsideSize(int w, int h, int maxw, int maxh)
{
    return GYCScriptsOther::get().fitSizeInsideSize(w, h, maxw, maxh);
}

QString GYCScriptsOtherQML::getClipboardContents()
{
    return GYCScriptsOther::get().getClipboardContents();
}

bool GYCScriptsOtherQML::isSystemTrayAvailable()
{
    return GYCScriptsOther::get().isSystemTrayAvailable();
}

QRect GYCScriptsOtherQML::getAvailableScreenGeometry(int x, int y)
{
    return GYCScriptsOther::get().getAvailableScreenGeometry(x, y);
}

QRect GYCScriptsOtherQML::getWindowFrameGeometry(QWindow *window)
{
    return GYCScriptsOther::get().getWindowFrameGeometry(window);
}

QString GYCScriptsOtherQML::getStartupMessage()
{
    return GYCScriptsOther::get().startupMessage();
}

QString GYCScriptsOtherQML::getDomainOfUrl(QString url)
{
    return GYCScriptsOther::get().getDomainOfUrl(url);
}

void GYCScriptsOtherQML::copyTextToClipboard(QString txt)
{
    GYCScriptsOther::get().copyTextToClipboard(txt);
}

// A reference picks the form: secs 5 with reference 3700 gives "0:00:05".
QString GYCScriptsOtherQML::convertSecondsToHumandFriendly(int secs, int reference)
{
    return GYCScriptsOther::get().convertSecondsToHumandFriendly(secs, reference);
}

// Passes -1, so secs itself picks the form: 75 gives "1:15".
QString GYCScriptsOtherQML::convertSecondsToHumandFriendly(int secs)
{
    return GYCScriptsOther::get().convertSecondsToHumandFriendly(secs, -1);
}

QString GYCScriptsOtherQML::getDownloadFileName(QString title)
{
    return GYCScriptsOther::get().getDownloadFileName(title);
}
