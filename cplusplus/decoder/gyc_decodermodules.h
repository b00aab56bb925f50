#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class GYCDecoderModule;

// The decoder's modules (see GYCDecoderModule): each is looked for beside
// the decoder's executable, then in "../lib/glimmora" from there (where
// an installed decoder in "bin" has them), loaded on its loader's first
// request, initialised once and kept for the rest of the process.
class GYCDecoderModules
{
public:
    static GYCDecoderModules &get();

    // The module of a loader (one of GYCDecoderProtocol::loaderNames()),
    // loaded and initialised on first use; null, with the reason in error,
    // when the name is no loader's or its module cannot be loaded (asked
    // again, the module is not looked for again).
    GYCDecoderModule *module(const QString &loader, QString &error);

    // The modules loaded so far.
    QList<GYCDecoderModule *> loaded() const;

    // Where the module of a loader may be, in the order it is looked for.
    static QStringList candidates(const QString &loader);

    GYCDecoderModules(const GYCDecoderModules &) = delete;
    GYCDecoderModules &operator=(const GYCDecoderModules &) = delete;

private:
    GYCDecoderModules() = default;

    QMap<QString, GYCDecoderModule *> m_modules;
    QMap<QString, QString> m_errors;
};
