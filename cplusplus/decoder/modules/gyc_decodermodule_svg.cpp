// Drawings through Qt SVG.

#include "decoder/gyc_decodermodule.h"

#include "files/plugins/gyc_loadfile_qtsvg.h"

namespace {

class SvgModule : public GYCDecoderModule
{
public:
    // Renders at the request's maximum size and keeps nothing, so each new size is a new render.
    QString load(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, QImage &full,
                 bool &kept) override
    {
        Q_UNUSED(full)
        Q_UNUSED(kept)
        return GYCLoadFileQtSVG::load(request.path, request.maxSize, origSize, img);
    }
};

} // namespace

GYC_DECODER_MODULE(SvgModule)
