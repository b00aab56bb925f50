// GLib's headers use the name "signals": libvips comes before anything of Qt.
#include <vips/vips.h>

// Files libvips reads.

#include "decoder/gyc_decodermodule.h"

#include "files/plugins/gyc_loadfile_libvips.h"

namespace {

// May fill full with a full-size image, which the server then keeps and rescales itself. kept
// stays false, so the server never asks this module to rescale.
class VipsModule : public GYCDecoderModule
{
public:
    void initialise() override { GYCLoadFileLibVips::initialise(); }

    QString load(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, QImage &full,
                 bool &kept) override
    {
        Q_UNUSED(kept)
        return GYCLoadFileLibVips::load(request.path, request.maxSize, origSize, img, full);
    }

    void addFacts(QJsonObject &versions, QJsonObject &facts) override
    {
        versions.insert(QStringLiteral("libvips"), QString::fromLatin1(vips_version_string()));
        addReadableEndings(facts, QStringLiteral("libvips"), GYCLoadFileLibVips::readableEndings());
    }

    // Shuts libvips down; the server calls this only for modules already loaded.
    void shutdown() override { GYCLoadFileLibVips::shutdown(); }
};

} // namespace

GYC_DECODER_MODULE(VipsModule)
