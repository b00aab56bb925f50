// The few formats only DevIL reads.

#include "decoder/gyc_decodermodule.h"

#include "files/plugins/gyc_loadfile_devil.h"

#include <IL/il.h>

namespace {

// Reads at the request's maximum size and keeps nothing: full and kept stay as the server set
// them, so another size means a new decode.
class DevilModule : public GYCDecoderModule
{
public:
    void initialise() override { GYCLoadFileDevil::initialise(); }

    QString load(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, QImage &full,
                 bool &kept) override
    {
        Q_UNUSED(full)
        Q_UNUSED(kept)
        return GYCLoadFileDevil::load(request.path, request.maxSize, origSize, img);
    }

    void addFacts(QJsonObject &versions, QJsonObject &facts) override
    {
        versions.insert(QStringLiteral("DevIL"), QString::number(IL_VERSION));
        // The endings are listed under the loader name "devil".
        addReadableEndings(facts, QStringLiteral("devil"), GYCLoadFileDevil::readableEndings());
    }
};

} // namespace

GYC_DECODER_MODULE(DevilModule)
