/*
 * Finds, loads and initialises the decoder's modules on demand and remembers, per loader name,
 * either the module or the error text of its failed load. module() looks in m_modules and then
 * m_errors before touching the file system, so each loader's library is searched for, and its
 * initialise() run, at most once per process. Only names in loaderNames() get that far.
 * candidates() sets the search order, and loaded() returns every module recorded so far.
 */
#include "decoder/gyc_decodermodules.h"

#include "decoder/gyc_decodermodule.h"
#include "decoder/gyc_decoderprotocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>

GYCDecoderModules &GYCDecoderModules::get()
{
    static GYCDecoderModules instance;
    return instance;
}

QStringList GYCDecoderModules::candidates(const QString &loader)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("libglimmora_decoder_%1.so").arg(loader);
    // For a decoder in /usr/bin and loader "raw": /usr/bin/libglimmora_decoder_raw.so, then
    // /usr/lib/glimmora/libglimmora_decoder_raw.so, with cleanPath folding the "..".
    return {dir + QLatin1Char('/') + name, QDir::cleanPath(dir + QStringLiteral("/../lib/glimmora/") + name)};
}

GYCDecoderModule *GYCDecoderModules::module(const QString &loader, QString &error)
{
    if (const auto known = m_modules.constFind(loader); known != m_modules.constEnd())
        return known.value();
    // A remembered failure returns the same text without searching again.
    if (const auto failed = m_errors.constFind(loader); failed != m_errors.constEnd()) {
        error = failed.value();
        return nullptr;
    }
    // Only the loaders' own names make a file name.
    if (!GYCDecoderProtocol::loaderNames().contains(loader)) {
        error = QStringLiteral("Unknown loader: ") + loader;
        return nullptr;
    }

    QElapsedTimer timer;
    timer.start();
    const QStringList places = candidates(loader);
    QString reason;
    GYCDecoderModule *found = nullptr;
    for (const QString &candidate : places) {
        if (!QFileInfo::exists(candidate))
            continue;
        // stays loaded for the rest of the process
        QLibrary library(candidate);
        const auto entry = reinterpret_cast<GYCDecoderModuleEntry>(library.resolve("gycDecoderModule"));
        // A file that exists but yields no entry ends the search with the library's reason, and
        // the second place is not tried.
        if (entry == nullptr) {
            reason = library.errorString();
            break;
        }
        found = entry();
        break;
    }
    if (found == nullptr) {
        // Reason is still empty only when neither candidate exists.
        if (reason.isEmpty())
            reason = QStringLiteral("not found (looked for %1)").arg(places.join(QStringLiteral(", ")));
        error = QStringLiteral("The decoder cannot load its module for \"%1\": %2").arg(loader, reason);
        qWarning().noquote() << error;
        m_errors.insert(loader, error);
        return nullptr;
    }

    // Initialised before it is recorded, so any later call returns a ready module.
    found->initialise();
    m_modules.insert(loader, found);
    qDebug() << "decoder module" << loader << "ready in" << timer.elapsed() << "ms";
    return found;
}

QList<GYCDecoderModule *> GYCDecoderModules::loaded() const
{
    return m_modules.values();
}
