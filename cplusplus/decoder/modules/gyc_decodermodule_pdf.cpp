// PDF documents through Qt PDF.

#include "decoder/gyc_decodermodule.h"

#include "files/plugins/gyc_loadfile_qtpdf.h"

#include <QDebug>
#include <QPdfDocument>

namespace {

class PdfModule : public GYCDecoderModule
{
public:
    // Renders at the request's dpi and keeps nothing.
    QString load(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, QImage &full,
                 bool &kept) override
    {
        Q_UNUSED(full)
        Q_UNUSED(kept)
        return GYCLoadFileQtPDF::load(request.path, request.maxSize, origSize, img, request.dpi);
    }

    // Loads the document again for each call. On a load error it puts the text in text and returns
    // 0 pages.
    int pageCount(const QString &path, QString &text) override
    {
        QPdfDocument document;
        document.load(path);
        if (document.error() != QPdfDocument::Error::None) {
            text = QStringLiteral("Error occured loading PDF");
            qWarning() << text;
            return 0;
        }
        return document.pageCount();
    }
};

} // namespace

GYC_DECODER_MODULE(PdfModule)
