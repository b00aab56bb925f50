/*
 * A stateless QML singleton, registered as GYCScriptsConfig, that reads the native
 * GYCScriptsConfig singleton anew on each call, so QML always sees the native side's current
 * answer.
 */
#pragma once

#include "singletons/gyc_scriptsconfig.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// QML's way to GYCScriptsConfig: every invokable calls the native function
// of the same name.
class GYCScriptsConfigQML : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GYCScriptsConfig)
    QML_SINGLETON

public:
    explicit GYCScriptsConfigQML(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    Q_INVOKABLE QString getConfigInfo(bool formatHTML) { return GYCScriptsConfig::get().getConfigInfo(formatHTML); }
    // The overload without an argument asks for HTML, the same as getConfigInfo(true).
    Q_INVOKABLE QString getConfigInfo() { return GYCScriptsConfig::get().getConfigInfo(true); }
    // getVersion is static on the native class and needs no instance.
    Q_INVOKABLE QString getVersion() { return GYCScriptsConfig::getVersion(); }
    Q_INVOKABLE bool isQtAtLeast6_5() { return GYCScriptsConfig::get().isQtAtLeast6_5(); }
    Q_INVOKABLE bool isMotionPhotoSupportEnabled() { return GYCScriptsConfig::get().isMotionPhotoSupportEnabled(); }
    Q_INVOKABLE bool isMPVEnabled() { return GYCScriptsConfig::get().isMPVEnabled(); }
    Q_INVOKABLE bool isQtMultimediaEnabled() { return GYCScriptsConfig::get().isQtMultimediaEnabled(); }
    Q_INVOKABLE bool amIOnWindows() { return GYCScriptsConfig::get().amIOnWindows(); }
    Q_INVOKABLE void updateTranslation(QString code) { GYCScriptsConfig::get().updateTranslation(code); }
    // Passes an empty code; what an empty code selects is left to the native updateTranslation.
    Q_INVOKABLE void updateTranslation() { GYCScriptsConfig::get().updateTranslation(QString()); }
};
