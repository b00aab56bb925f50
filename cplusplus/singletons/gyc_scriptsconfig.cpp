/*
 * Answers questions about the build and puts together the library report for the About window or
 * the command line. It also switches the interface language. updateTranslation removes every
 * translator in effect, loads the program's catalogue from resources for each '/'-separated part
 * of the code, then Qt's catalogues for the language that loaded, and retranslates the QML engine
 * given to setQmlEngine.
 */
#include "singletons/gyc_scriptsconfig.h"

#include "files/gyc_decoderclient.h"
#include "gyc_messagehandler.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_settingscpp.h"

#include <archive.h>
#include <exiv2/exiv2.hpp>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlEngine>

#include <atomic>

GYCScriptsConfig &GYCScriptsConfig::get()
{
    static GYCScriptsConfig instance;
    return instance;
}

GYCScriptsConfig::GYCScriptsConfig() = default;

bool GYCScriptsConfig::isQtAtLeast6_5() const
{
    // Decided at compile time: this is the Qt the build was compiled against, not the one running.
    return QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);
}

bool GYCScriptsConfig::isDebug()
{
    return gycDebugMessages();
}

void GYCScriptsConfig::setDebug(bool value)
{
    gycSetDebugMessages(value);
}

bool GYCScriptsConfig::isUpgrade() const
{
    return GYCSettingsCPP::get().version() != getVersion();
}

QString GYCScriptsConfig::getConfigInfo(bool formatHTML)
{
    qDebug() << "";

    const QString bold = formatHTML ? QStringLiteral("<b>") : QString();
    const QString unbold = formatHTML ? QStringLiteral("</b>") : QString();
    const QString nl = formatHTML ? QStringLiteral("<br>") : QStringLiteral("\n");
    const QString indent = formatHTML ? QStringLiteral("&nbsp;&nbsp;&nbsp;") : QStringLiteral("    ");

    // The versions this build was compiled with, where a library tells.
    const QString archiveVersion = QString::fromLatin1(ARCHIVE_VERSION_ONLY_STRING);
    // The decoder's libraries, as it told.
    const QString magickVersion = GYCDecoderClient::libraryVersion(QStringLiteral("ImageMagick"));

    QString txt;
    txt += QStringLiteral(" - Compiled with %1Qt %2%3, running with %4Qt %5%6%7")
               .arg(bold, QStringLiteral(QT_VERSION_STR), unbold, bold, QString::fromLatin1(qVersion()), unbold, nl);
    txt += QStringLiteral(" - Total of %1%2%3 supported file formats%4")
               .arg(bold, QString::number(GYCFileFormats::get().getNumFormats()), unbold, nl);
    txt += QStringLiteral(" - %1Exiv2%2: %3%4").arg(bold, unbold, QString::fromStdString(Exiv2::version()), nl);
    txt += QStringLiteral(" - %1LibRaw%2: %3%4").arg(bold, unbold, GYCDecoderClient::libraryVersion(QStringLiteral("LibRaw")), nl);
    txt += QStringLiteral(" - %1QtPDF%2%3").arg(bold, unbold, nl);
    txt += QStringLiteral(" - %1LibArchive%2: %3%4").arg(bold, unbold, archiveVersion, nl);
    txt += QStringLiteral(" - %1ImageMagick%2: %3%4").arg(bold, unbold, magickVersion, nl);
    txt += QStringLiteral(" - %1DevIL%2: %3%4").arg(bold, unbold, GYCDecoderClient::libraryVersion(QStringLiteral("DevIL")), nl);
    txt += QStringLiteral(" - %1Motion Photo%2%3").arg(bold, unbold, nl);
    txt += QStringLiteral(" - %1Photosphere%2%3").arg(bold, unbold, nl);
    txt += QStringLiteral(" - %1E-books (epub)%2%3").arg(bold, unbold, nl);
    txt += QStringLiteral(" - %1Multimedia%2 through Qt%3").arg(bold, unbold, nl);
    txt += QStringLiteral(" - %1Qt%2 image formats available:%3%4").arg(bold, unbold, nl, indent);

    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (qsizetype i = 0; i < formats.size(); ++i) {
        txt += QStringLiteral("%1, ").arg(QString::fromLatin1(formats.at(i)), 5);
        // A break after every tenth name but never after the last, so 23 formats give lines of 10,
        // 10 and 3.
        if ((i + 1) % 10 == 0 && i + 1 < formats.size())
            txt += nl + indent;
    }
    txt += nl;

    return txt;
}

bool GYCScriptsConfig::loadTranslation(const QString &code, const QString &warnCode)
{
    const QString resource = QStringLiteral(":/lang/glimmora_") + code;
    // False only when no such resource exists. A file that exists but fails to load still returns
    // true, so the caller then tries no fallback.
    if (!QFileInfo::exists(resource + QStringLiteral(".qm")))
        return false;
    if (m_translator.load(resource)) {
        qDebug() << "Installing translator for code:" << code;
        // Qt searches the translator installed last first, so for a code of several parts the last
        // part that loads wins where texts overlap.
        QCoreApplication::installTranslator(&m_translator);
        m_translatorInstalled = true;
    } else {
        qWarning() << "Unable to install translator for language code" << warnCode;
    }
    return true;
}

// Qt's catalogues of the texts it shows itself: the widgets' and the
// platform's (file dialogs, standard buttons) and Qt Quick's (controls,
// dialogs).
static const std::array<QString, 2> qtCatalogues = {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")};

void GYCScriptsConfig::installQtTranslations(const QLocale &locale)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Each translator pairs with the catalogue of the same index. load(locale, ...) tries the
    // locale's UI languages in turn, for example qtbase_de_AT.qm and then qtbase_de.qm in Qt's
    // translations folder.
    for (std::size_t i = 0; i < m_qtTranslators.size(); ++i) {
        // a missing catalogue leaves Qt's texts in English
        if (!m_qtTranslators[i].load(locale, qtCatalogues[i], QStringLiteral("_"), folder))
            continue;
        qDebug() << "Installing Qt translation:" << m_qtTranslators[i].filePath();
        QCoreApplication::installTranslator(&m_qtTranslators[i]);
    }
}

void GYCScriptsConfig::setQmlEngine(QQmlEngine &engine)
{
    m_qmlEngine = &engine;
    if (!m_translator.isEmpty())
        engine.retranslate();
}

void GYCScriptsConfig::updateTranslation(QString code)
{
    qDebug() << "args: code =" << code;

    if (code.isEmpty())
        code = GYCSettingsCPP::get().language();

    qDebug() << "set language:" << code;

    // For the language already in effect nothing is removed, loaded or retranslated; at the first
    // call that language is "en".
    if (code == m_currentLanguage)
        return;

    // Every translator of the previous language comes out before any new one is loaded, so a code
    // that finds nothing falls back to the untranslated texts instead of keeping the old language.
    if (!m_translator.isEmpty())
        QCoreApplication::removeTranslator(&m_translator);
    m_translatorInstalled = false;
    for (QTranslator &qtTranslator : m_qtTranslators)
        if (!qtTranslator.isEmpty())
            QCoreApplication::removeTranslator(&qtTranslator);

    // The program's translations come from its own resources.
    for (const QString &part : code.split(QLatin1Char('/'))) {
        // Fallbacks are tried only when no resource of that exact name exists: "de" tries
        // glimmora_de and then glimmora_de_DE; "de_AT" tries glimmora_de_AT and then glimmora_de.
        if (loadTranslation(part, part))
            continue;
        if (!part.contains(QLatin1Char('_'))) {
            // "de" finds "de_DE"
            loadTranslation(QStringLiteral("%1_%2").arg(part, part.toUpper()), part);
        } else {
            // "de_AT" finds "de"
            const QString language = part.section(QLatin1Char('_'), 0, 0);
            loadTranslation(language, language);
        }
    }

    // Qt's own texts follow in the language that is now in effect.
    if (m_translatorInstalled)
        installQtTranslations(QLocale(m_translator.language()));

    // Recorded even when nothing loaded, so asking again for the same code does nothing.
    m_currentLanguage = code;

    if (m_qmlEngine)
        m_qmlEngine->retranslate();
}
