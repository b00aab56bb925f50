#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

#include <array>

class QLocale;
class QQmlEngine;

// Questions about the program's build and configuration, and the switch of
// the interface language.
class GYCScriptsConfig : public QObject
{
    Q_OBJECT

public:
    static GYCScriptsConfig &get();

    // The program's version.
    static QString getVersion() { return QStringLiteral("5.0"); }

    bool isQtAtLeast6_5() const;
    bool isMotionPhotoSupportEnabled() const { return true; }
    bool isMPVEnabled() const { return false; }
    bool isQtMultimediaEnabled() const { return true; }
    bool amIOnWindows() const { return false; }

    // The debug flag ("--debug"): debug log lines are written only while it
    // is set. Static, because the log handler reads it on any thread and
    // also after this object has been destroyed at exit.
    static bool isDebug();
    static void setDebug(bool value);

    // True when the settings record another program version than this one
    // (an empty version, the first start, counts too).
    bool isUpgrade() const;

    // The libraries and formats this build supports: HTML for the About
    // window, plain text for the command line.
    QString getConfigInfo(bool formatHTML);

    // Installs the built-in translation for a language code ("" means the
    // language of the settings), with Qt's own translations of the same
    // language where the system has them, and retranslates the interface.
    void updateTranslation(QString code);

    // The engine whose texts a language change retranslates. A language
    // installed before (the main window asks for it while it is being
    // created) is applied to the texts made until then.
    void setQmlEngine(QQmlEngine &engine);

private:
    GYCScriptsConfig();

    bool loadTranslation(const QString &code, const QString &warnCode);
    void installQtTranslations(const QLocale &locale);

    QTranslator m_translator;
    // whether it holds the translation in effect (it keeps the last one
    // loaded after it was removed)
    bool m_translatorInstalled = false;
    // Qt's texts (dialogs, controls), one translator per catalogue
    std::array<QTranslator, 2> m_qtTranslators;
    QString m_currentLanguage = QStringLiteral("en");
    QQmlEngine *m_qmlEngine = nullptr;
};
