// Everything ImageMagick reads. The image as read stays here, so that
// another size of the same file needs no second read.

#include "decoder/gyc_decodermodule.h"

#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"
#include "files/plugins/gyc_loadfile_magick.h"

#include <QDebug>
#include <QJsonArray>

#include <memory>

namespace {

class MagickModule : public GYCDecoderModule
{
public:
    void initialise() override { GYCMagick::initialise(); }

    QString load(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, QImage &full,
                 bool &kept) override
    {
        Q_UNUSED(full)
        const QStringList codecs = GYCLoadFileMagick::candidates(request.magickCodecs);
        Magick::Image read;
        const QString text = GYCLoadFileMagick::load(request.path, request.maxSize, codecs, origSize, img, read);
        // The image as read is kept only when it is valid. A copy goes into m_kept for later
        // sizes.
        kept = read.isValid();
        if (kept)
            m_kept = std::make_unique<Magick::Image>(read);
        return text;
    }

    // Returns false only when nothing is kept. After that it returns true even when ImageMagick
    // throws, with the error in text and a null img, so the server reports a cached answer rather
    // than decoding again.
    bool rescale(const QSize &maxSize, QSize &origSize, QImage &img, QString &text) override
    {
        if (!m_kept)
            return false;
        try {
            // The resize works on a copy so that the kept image stays at full size for the next
            // request.
            Magick::Image copy(*m_kept);
            origSize = QSize(int(copy.columns()), int(copy.rows()));
            // A width of -1 means no maximum: the picture goes out at its full size.
            if (maxSize.width() != -1)
                GYCMagick::resize(copy, GYCLoadHelpers::fitSize(origSize, maxSize));
            text = GYCMagick::toQImage(copy, img);
        } catch (const Magick::Exception &e) {
            text = QString::fromLocal8Bit(e.what());
            qWarning() << text;
            img = QImage();
        }
        return true;
    }

    void forget() override { m_kept.reset(); }

    void addFacts(QJsonObject &versions, QJsonObject &facts) override
    {
        versions.insert(QStringLiteral("ImageMagick"), QString::fromLatin1(MagickLibVersionText));
        QJsonArray coders;
        for (const QString &name : GYCMagick::readableCoders())
            coders.append(name);
        facts.insert(QStringLiteral("readableCoders"), coders);
    }

private:
    // (made only once ImageMagick is up)
    std::unique_ptr<Magick::Image> m_kept;
};

} // namespace

GYC_DECODER_MODULE(MagickModule)
