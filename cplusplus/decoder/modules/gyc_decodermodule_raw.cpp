// RAW photos through LibRaw.

#include "decoder/gyc_decodermodule.h"

#include "files/plugins/gyc_loadfile_raw.h"

#include <libraw/libraw.h>

namespace {

class RawModule : public GYCDecoderModule
{
public:
    // Like libvips, it may fill full with a full-size image for the server to keep; kept stays
    // false.
    QString load(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, QImage &full,
                 bool &kept) override
    {
        Q_UNUSED(kept)
        return GYCLoadFileRAW::load(request.path, request.maxSize, origSize, img, full);
    }

    void addFacts(QJsonObject &versions, QJsonObject &facts) override
    {
        // LibRaw gives only a version, no readable endings.
        Q_UNUSED(facts)
        versions.insert(QStringLiteral("LibRaw"), QString::fromLatin1(LibRaw::version()));
    }
};

} // namespace

GYC_DECODER_MODULE(RawModule)
