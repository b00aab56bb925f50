#pragma once

#include "decoder/gyc_decoderprotocol.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QtGlobal>

// One family of the decoder's libraries (ImageMagick, libvips, DevIL,
// LibRaw, Qt PDF, Qt SVG) as a library of its own,
// "libglimmora_decoder_<loader>.so" after the loader it serves (see
// GYCDecoderProtocol::loaderNames). The decoder loads a module when a
// request first names its loader, so that a file costs the libraries it
// needs and not all of them (GYCDecoderModules). Each module exports
// gycDecoderModule(), which hands out its one instance.
class GYCDecoderModule
{
public:
    virtual ~GYCDecoderModule() = default;

    // Brings the module's libraries up; the decoder calls it once, right
    // after loading the module.
    virtual void initialise() {}

    // Runs the module's loader on the request's file: "" or the error
    // text, the picture in img, and in full a full-size decode worth
    // keeping for other sizes. `kept`: the module keeps what it read in its
    // library's own form instead, for rescale().
    virtual QString load(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, QImage &full,
                         bool &kept) = 0;

    // The file of the last load that kept something, at maxSize; false
    // (and nothing changed) when the module keeps nothing.
    virtual bool rescale(const QSize &maxSize, QSize &origSize, QImage &img, QString &text)
    {
        Q_UNUSED(maxSize)
        Q_UNUSED(origSize)
        Q_UNUSED(img)
        Q_UNUSED(text)
        return false;
    }
    // Lets go of what the last load kept.
    virtual void forget() {}

    // The number of pages of a document, 0 (and why, in text) when the
    // module cannot tell.
    virtual int pageCount(const QString &path, QString &text)
    {
        Q_UNUSED(path)
        text = QStringLiteral("No pages to count");
        return 0;
    }

    // What the previewer needs to know of the module's library (see
    // GYCDecoderServer::facts): its version under its name in versions,
    // anything else in facts.
    virtual void addFacts(QJsonObject &versions, QJsonObject &facts)
    {
        Q_UNUSED(versions)
        Q_UNUSED(facts)
    }

    // At the end of the process.
    virtual void shutdown() {}

protected:
    // Records in facts the endings (lower case, without the dot) that the
    // library of the loader named reads, under "readableEndings".
    static void addReadableEndings(QJsonObject &facts, const QString &loader, const QStringList &endings)
    {
        QJsonObject all = facts.value(QStringLiteral("readableEndings")).toObject();
        all.insert(loader, QJsonArray::fromStringList(endings));
        facts.insert(QStringLiteral("readableEndings"), all);
    }
};

// The module's instance; its name is the symbol each module exports.
using GYCDecoderModuleEntry = GYCDecoderModule *(*)();

// Defines the exported entry of the module whose class is given: one
// instance, never destroyed (the libraries it holds on to are shut down
// by shutdown(), not by the end of the process).
#define GYC_DECODER_MODULE(ModuleClass)                                                                                \
    extern "C" Q_DECL_EXPORT GYCDecoderModule *gycDecoderModule()                                                     \
    {                                                                                                                  \
        static ModuleClass *const instance = new ModuleClass;                                                         \
        return instance;                                                                                               \
    }
