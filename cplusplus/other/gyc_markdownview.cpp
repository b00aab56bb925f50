#include "other/gyc_markdownview.h"

#include "files/gyc_loadhelpers.h"
#include "files/gyc_providerfull.h"
#include "files/plugins/gyc_loadfile_qt.h"
#include "singletons/gyc_textprocessing.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMap>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSGImageNode>
#include <QSGTransformNode>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QUrl>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>

using Picture = GYCMarkdownView::Picture;

class GYCMarkdownView::Pictures
{
public:
    explicit Pictures(int width)
        : width(width)
    {
    }

    // the width the pictures are fitted within
    const int width;

    void insert(const QString &path, const Picture &picture)
    {
        const QMutexLocker lock(&m_mutex);
        m_pictures.insert(path, picture);
    }
    bool contains(const QString &path) const
    {
        const QMutexLocker lock(&m_mutex);
        return m_pictures.contains(path);
    }
    QHash<QString, Picture> all() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_pictures;
    }
    qsizetype count() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_pictures.size();
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, Picture> m_pictures;
};

namespace {

// How high a tile of the drawing is.
constexpr int tileHeight = 512;
// How long the first layout waits for the pictures.
constexpr int firstShowMs = 300;
// How long a new width or font rests before the text is laid out for it.
constexpr int layoutRestMs = 100;

// What stands in for a picture that cannot be shown, or not yet.
QImage blankPicture()
{
    static const QImage blank = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }();
    return blank;
}

// Whether a decode within `width` gives what `picture` is: it was fitted
// within that width, or it was not fitted at all and is no wider. (One
// that cannot be shown is not asked for again for the same text.)
bool sameAt(const Picture &picture, int width)
{
    if (picture.width == width || picture.image.isNull())
        return true;
    return picture.image.size() == picture.fullSize && picture.fullSize.width() <= width;
}

// A bitmap the text carries, as the program's Qt loader reads it from a
// file of its own, fitted within width; null for anything else or what
// cannot be read.
QImage carriedBitmap(const QByteArray &data, int width)
{
    if (!data.startsWith("BM"))
        return {};
    const QString file = GYCLoadHelpers::uniqueTempFile(QStringLiteral("glimmora_markdown"), QStringLiteral("bmp"));
    if (file.isEmpty())
        return {};
    const auto removeFile = qScopeGuard([&file] { QFile::remove(file); });
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.flush())
        return {};
    out.close();
    QSize size;
    QImage image;
    QImage full;
    const QString error = GYCLoadFileQt::load(file, QSize(width, std::numeric_limits<int>::max()), size, image, full);
    if (image.isNull()) {
        qDebug() << "A bitmap the text carries cannot be read:" << error;
        return {};
    }
    if (image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A picture the text carries itself ("data:" addresses, as Qt's text
// reads them), in a raster format its type names and fitted within width;
// null for anything else (a drawing is not read in this process).
QImage carriedPicture(const QUrl &address, int width)
{
    const QByteArray whole = address.toString(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = whole.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray head = whole.mid(5, comma - 5);
    const QByteArray type = head.split(';').constFirst().toLower();
    if (!type.startsWith("image/") || type.contains("svg"))
        return {};
    QByteArray data = QByteArray::fromPercentEncoding(whole.mid(comma + 1));
    if (head.endsWith(";base64"))
        data = QByteArray::fromBase64(data);
    // Qt's BMP reader alone leaves pixels unset: a bitmap is read as one
    // from a file is, by the program's own Qt loader.
    if (type == "image/bmp" || type == "image/x-bmp" || type == "image/x-ms-bmp")
        return carriedBitmap(data, width);
    QBuffer buffer(&data);
    QImageReader reader(&buffer, type.mid(6));
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.width() > width)
        reader.setScaledSize(size.scaled(width, std::numeric_limits<int>::max(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Lays out and draws the pictures of the text: each the one decoded for
// its path, whichever way the text names it, and every place that names it
// draws that one. Each name is looked up once, while the text is laid out;
// what is not found by then stays blank.
class PictureHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    PictureHandler(const QHash<QString, Picture> &pictures, const QString &folder, int width, QObject *parent)
        : QObject(parent)
        , m_base(QUrl::fromLocalFile(folder + QLatin1Char('/')))
        , m_width(width)
    {
        for (auto picture = pictures.cbegin(); picture != pictures.cend(); ++picture) {
            const QImage image = picture->image.isNull() ? blankPicture() : picture->image;
            m_byPath.insert(picture.key(), image);
            // as markdownWithFittedPictures names it
            m_byName.insert(GYCTextProcessing::fittedPictureAddress(picture.key(), width), image);
        }
    }

    // Laid out: nothing more is looked up.
    void finish() { m_finished = true; }

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        const QSizeF own = pictureOf(image.name()).size();
        // a size the text gives (an HTML picture's width or height)
        const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
        if (hasWidth && hasHeight)
            return QSizeF(image.width(), image.height());
        if (hasWidth)
            return QSizeF(image.width(), own.height() * image.width() / own.width());
        if (hasHeight)
            return QSizeF(own.width() * image.height() / own.height(), image.height());
        return own;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        painter->drawImage(rect, pictureOf(format.toImageFormat().name()));
    }

private:
    QImage pictureOf(const QString &name)
    {
        const auto known = m_byName.constFind(name);
        if (known != m_byName.cend())
            return *known;
        if (m_finished)
            return blankPicture();
        // a path the text was not rewritten at (escapes in the address),
        // or a picture from elsewhere
        const QUrl address = m_base.resolved(QUrl(name));
        QImage picture;
        if (address.isLocalFile())
            picture = m_byPath.value(address.toLocalFile());
        else if (address.scheme() == QLatin1String("data"))
            picture = carriedPicture(address, m_width);
        if (picture.isNull())
            picture = blankPicture();
        m_byName.insert(name, picture);
        return picture;
    }

    const QUrl m_base;
    const int m_width;
    QHash<QString, QImage> m_byPath;
    QHash<QString, QImage> m_byName;
    bool m_finished = false;
};

// The text as Qt lays it out, reading nothing itself.
class MarkdownDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

struct LayoutRequest
{
    QString markdown;
    QString folder;
    int pictureWidth = 0;
    qreal width = 0;
    QFont font;
    QHash<QString, Picture> pictures;
};

// The text laid out as Qt's text lays out Markdown (its Text item, in the
// same dialect, wrapped at word boundaries or anywhere); null when it is no
// longer wanted.
std::unique_ptr<QTextDocument> layOutText(const LayoutRequest &request, const std::atomic<bool> &cancelled)
{
    auto document = std::make_unique<MarkdownDocument>();
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    document->setDefaultFont(request.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    document->setDefaultTextOption(option);
    document->setTextWidth(request.width);
    auto *pictures = new PictureHandler(request.pictures, request.folder, request.pictureWidth, document.get());
    document->documentLayout()->registerHandler(QTextFormat::ImageObject, pictures);
    QSet<QString> missing;
    for (auto picture = request.pictures.cbegin(); picture != request.pictures.cend(); ++picture) {
        if (picture->missing)
            missing.insert(picture.key());
    }
    const QString markdown =
        GYCTextProcessing::markdownWithFittedPictures(request.markdown, request.folder, request.pictureWidth, missing);
    if (cancelled)
        return {};
    {
        // In one edit block: else every piece the reader adds to a
        // paragraph measures the whole paragraph anew, which makes a long
        // paragraph (thousands of pictures in a row) take minutes.
        QTextCursor block(document.get());
        block.beginEditBlock();
        document->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
        block.endEditBlock();
    }
    if (cancelled)
        return {};
    // (laid out whole now)
    document->size();
    pictures->finish();
    return document;
}

struct FoundPictures
{
    QStringList paths;
    QStringList elsewhere;
};

// Decodes the pictures of the text that are not decoded yet, one after
// the other, until all are or the text is no longer shown.
FoundPictures decodeAll(const QString &markdown, const QString &folder,
                        const std::shared_ptr<GYCMarkdownView::Pictures> &pictures,
                        const std::shared_ptr<std::atomic<bool>> &cancelled)
{
    FoundPictures found;
    found.paths = GYCTextProcessing::picturePaths(markdown, folder, &found.elsewhere);
    for (const QString &path : std::as_const(found.paths)) {
        if (*cancelled)
            break;
        if (pictures->contains(path))
            continue;
        Picture picture;
        picture.width = pictures->width;
        picture.image = GYCProviderFull::fittedPicture(path, pictures->width, &picture.fullSize);
        picture.missing = picture.image.isNull() && !QFileInfo::exists(path);
        pictures->insert(path, picture);
    }
    return found;
}

// The stretch of the text from top, height high, as the window shows it:
// dark text (in the colours the text gives) on nothing.
QImage drawnTile(QTextDocument *document, qreal width, qreal top, qreal height, qreal pixelRatio)
{
    QImage tile(QSize(qCeil(width * pixelRatio), qCeil(height * pixelRatio)), QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(pixelRatio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(0, -top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, top, width, height);
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(context.clip);
    document->documentLayout()->draw(&painter, context);
    return tile;
}

// The tiles on screen, by their number from the top. A transform node (that
// moves nothing): Qt's software renderer places a node added later under a
// plain node as if nothing above it moved, so tiles drawn after the first
// ones (for a new width, or as the view scrolls) would lose the offsets of
// the view and of everything around it.
class TileNode : public QSGTransformNode
{
public:
    quint64 generation = 0;
    QMap<int, QSGImageNode *> tiles;

    // the tile after it
    QMap<int, QSGImageNode *>::iterator remove(QMap<int, QSGImageNode *>::iterator tile)
    {
        removeChildNode(*tile);
        delete *tile;
        return tiles.erase(tile);
    }
    void clear()
    {
        while (!tiles.isEmpty())
            remove(tiles.begin());
    }
};

} // namespace

struct GYCMarkdownView::Mailbox
{
    std::mutex mutex;
    // null once the view has gone
    GYCMarkdownView *view = nullptr;

    // answer(view), on the view's thread, while it lives.
    void post(std::function<void(GYCMarkdownView *)> answer)
    {
        // the view cannot go while its answer is posted
        std::lock_guard lock(mutex);
        if (view == nullptr)
            return;
        GYCMarkdownView *to = view;
        QMetaObject::invokeMethod(to, [to, answer = std::move(answer)]() { answer(to); }, Qt::QueuedConnection);
    }
};

// Qt's text keeps what it measured with the fonts of the thread that laid
// it out, and those go with that thread: the thread that lays the text out
// draws it too, and lets it go before it ends.
class GYCMarkdownView::Laid
{
public:
    // Lays out the text on a new thread, then draws the tiles asked for
    // there; answers through the mailbox (laidOut, tileDrawn).
    static std::shared_ptr<Laid> start(const LayoutRequest &request, const std::shared_ptr<Mailbox> &mailbox)
    {
        static std::atomic<quint64> made{0};
        auto laid = std::shared_ptr<Laid>(new Laid(++made));
        // (the layout starts timers of its own)
        GYCDetachedWork::startQtThread([laid, request, mailbox]() { laid->run(request, mailbox); });
        return laid;
    }

    // names the text in the answers
    const quint64 id;
    // as laid out (set with the answer)
    qreal width = 0;
    qreal height = 0;

    void drawTile(int number, qreal pixelRatio)
    {
        const std::lock_guard lock(m_mutex);
        m_asked.push_back({number, pixelRatio});
        m_wake.notify_one();
    }

    // The text is not wanted any more: the thread ends (after the layout,
    // when that is underway), and the text goes with it.
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_wake.notify_one();
    }

private:
    explicit Laid(quint64 id)
        : id(id)
    {
    }

    void run(const LayoutRequest &request, const std::shared_ptr<Mailbox> &mailbox)
    {
        std::unique_ptr<QTextDocument> document = layOutText(request, m_closed);
        const qreal laidWidth = request.width;
        const qreal laidHeight = document ? document->size().height() : 0;
        const bool done = document != nullptr;
        mailbox->post([id = id, laidWidth, laidHeight, done](GYCMarkdownView *view) {
            view->laidOut(id, laidWidth, laidHeight, done);
        });
        while (document) {
            std::pair<int, qreal> asked;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closed || !m_asked.empty(); });
                if (m_closed)
                    break;
                asked = m_asked.front();
                m_asked.pop_front();
            }
            const auto [number, pixelRatio] = asked;
            const qreal top = qreal(number) * tileHeight;
            const QImage tile = drawnTile(document.get(), laidWidth, top, qMin<qreal>(tileHeight, laidHeight - top), pixelRatio);
            mailbox->post([id = id, number, pixelRatio, tile](GYCMarkdownView *view) {
                view->tileDrawn(id, number, pixelRatio, tile);
            });
        }
        // (here, before the thread ends)
        document.reset();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<int, qreal>> m_asked;
    std::atomic<bool> m_closed{false};
};

GYCMarkdownView::GYCMarkdownView(QQuickItem *parent)
    : QQuickItem(parent)
    , m_mailbox(std::make_shared<Mailbox>())
    , m_pictures(std::make_shared<Pictures>(1))
{
    m_mailbox->view = this;
    setFlag(ItemHasContents, true);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, [this] {
        // (only when pictures came meanwhile)
        if (m_pictures->count() != m_laidPictures)
            layOut();
        m_showAfterMs *= 2;
        m_showTimer.start(m_showAfterMs);
    });
    m_layoutTimer.setSingleShot(true);
    m_layoutTimer.setInterval(layoutRestMs);
    connect(&m_layoutTimer, &QTimer::timeout, this, &GYCMarkdownView::layOut);
}

GYCMarkdownView::~GYCMarkdownView()
{
    {
        const std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->view = nullptr;
    }
    if (m_picturesCancelled)
        *m_picturesCancelled = true;
    for (const auto &laid : {m_laying, m_next, m_shown}) {
        if (laid)
            laid->close();
    }
}

void GYCMarkdownView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // what was laid out is of another text: none shows until this one is
    for (auto *laid : {&m_laying, &m_next, &m_shown}) {
        if (*laid)
            (*laid)->close();
        laid->reset();
    }
    m_layoutPending = false;
    m_layoutTimer.stop();
    m_nextTiles = {};
    m_shownTiles = {};
    ++m_generation;
    if (m_contentHeight != 0) {
        m_contentHeight = 0;
        emit contentHeightChanged();
    }
    update();
    decodePictures();
    emit textChanged();
}

void GYCMarkdownView::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    decodePictures();
    emit folderChanged();
}

void GYCMarkdownView::setPictureWidth(int width)
{
    if (width == m_pictureWidth)
        return;
    m_pictureWidth = width;
    decodePictures();
    emit pictureWidthChanged();
}

void GYCMarkdownView::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    m_layoutTimer.start();
    updateBusy();
    emit fontChanged();
}

void GYCMarkdownView::setViewTop(qreal top)
{
    if (top == m_viewTop)
        return;
    m_viewTop = top;
    viewMoved();
    emit viewTopChanged();
}

void GYCMarkdownView::setViewHeight(qreal height)
{
    if (height == m_viewHeight)
        return;
    m_viewHeight = height;
    viewMoved();
    emit viewHeightChanged();
}

void GYCMarkdownView::viewMoved()
{
    if (m_shown)
        askForTiles(m_shown.get(), m_shownTiles);
    if (m_next) {
        askForTiles(m_next.get(), m_nextTiles);
        showNextWhenDrawn();
    }
    update();
}

void GYCMarkdownView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        m_layoutTimer.start();
        updateBusy();
    }
}

void GYCMarkdownView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemDevicePixelRatioHasChanged && change != ItemSceneChange)
        return;
    // drawn anew at the window's pixel ratio
    ++m_generation;
    m_shownTiles = {};
    m_nextTiles = {};
    if (m_shown)
        askForTiles(m_shown.get(), m_shownTiles);
    if (m_next)
        askForTiles(m_next.get(), m_nextTiles);
    update();
}

void GYCMarkdownView::decodePictures()
{
    if (m_picturesCancelled)
        *m_picturesCancelled = true;
    m_picturesWork.drop();
    m_showTimer.stop();
    const int width = qMax(1, m_pictureWidth);
    // those that stay as they are, of the text shown
    auto pictures = std::make_shared<Pictures>(width);
    if (!m_text.isEmpty()) {
        const QHash<QString, Picture> decoded = m_pictures->all();
        for (auto picture = decoded.cbegin(); picture != decoded.cend(); ++picture) {
            if (sameAt(*picture, width))
                pictures->insert(picture.key(), *picture);
        }
    }
    m_pictures = pictures;
    m_laidPictures = -1;
    if (m_text.isEmpty()) {
        m_picturesDecoded = true;
        updateBusy();
        return;
    }
    m_picturesDecoded = false;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_picturesCancelled = cancelled;
    m_picturesWork.run<FoundPictures>(
        [markdown = m_text, folder = m_folder, pictures, cancelled]() {
            return decodeAll(markdown, folder, pictures, cancelled);
        },
        [this](const FoundPictures &found) { picturesDecoded(found.paths, found.elsewhere); });
    m_showAfterMs = firstShowMs;
    m_showTimer.start(m_showAfterMs);
    updateBusy();
}

void GYCMarkdownView::picturesDecoded(const QStringList &paths, const QStringList &elsewhere)
{
    for (const QString &address : elsewhere) {
        if (address.startsWith(QLatin1String("data:")) || m_refused.contains(address))
            continue;
        m_refused.insert(address);
        qWarning().noquote() << "Only local files are read here:" << address;
    }
    // only the pictures of this text are kept
    const QHash<QString, Picture> decoded = m_pictures->all();
    if (decoded.size() > paths.size()) {
        auto kept = std::make_shared<Pictures>(m_pictures->width);
        for (const QString &path : paths) {
            const auto picture = decoded.constFind(path);
            if (picture != decoded.cend())
                kept->insert(path, *picture);
        }
        m_pictures = kept;
    }
    m_picturesDecoded = true;
    m_showTimer.stop();
    layOut();
}

void GYCMarkdownView::layOut()
{
    m_layoutTimer.stop();
    if (m_laying)
        m_layoutPending = true;
    else
        startLayout();
    updateBusy();
}

void GYCMarkdownView::startLayout()
{
    if (m_text.isEmpty() || width() <= 0)
        return;
    LayoutRequest request;
    request.markdown = m_text;
    request.folder = m_folder;
    request.pictureWidth = m_pictures->width;
    request.width = width();
    request.font = m_font;
    request.pictures = m_pictures->all();
    m_laidPictures = request.pictures.size();
    m_laying = Laid::start(request, m_mailbox);
}

void GYCMarkdownView::laidOut(quint64 id, qreal laidWidth, qreal laidHeight, bool done)
{
    if (!m_laying || m_laying->id != id)
        return;
    std::shared_ptr<Laid> laid = std::move(m_laying);
    m_laying.reset();
    if (done) {
        laid->width = laidWidth;
        laid->height = laidHeight;
        if (m_next)
            m_next->close();
        m_next = laid;
        m_nextTiles = {};
        askForTiles(m_next.get(), m_nextTiles);
        showNextWhenDrawn();
    } else {
        laid->close();
    }
    if (m_layoutPending) {
        m_layoutPending = false;
        startLayout();
    }
    updateBusy();
}

void GYCMarkdownView::tileDrawn(quint64 id, int number, qreal ratio, const QImage &tile)
{
    Tiles *tiles = nullptr;
    if (m_shown && m_shown->id == id)
        tiles = &m_shownTiles;
    else if (m_next && m_next->id == id)
        tiles = &m_nextTiles;
    if (!tiles || !tiles->asked.remove(number) || ratio != pixelRatio())
        return;
    tiles->drawn.insert(number, tile);
    if (tiles == &m_nextTiles)
        showNextWhenDrawn();
    else
        update();
}

QList<int> GYCMarkdownView::tilesBetween(qreal top, qreal bottom, qreal height)
{
    const qreal from = qMax<qreal>(0, top);
    const qreal to = qMin(height, bottom);
    QList<int> numbers;
    if (to <= from)
        return numbers;
    const int last = int(std::ceil(to / tileHeight)) - 1;
    for (int number = int(from / tileHeight); number <= last; ++number)
        numbers.append(number);
    return numbers;
}

qreal GYCMarkdownView::seenHeight() const
{
    if (m_viewHeight > 0)
        return m_viewHeight;
    return window() ? window()->height() : 1000;
}

qreal GYCMarkdownView::pixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

void GYCMarkdownView::askForTiles(Laid *laid, Tiles &tiles)
{
    const qreal seen = seenHeight();
    // the part in view first, then a screen above and below it
    const QList<int> wanted = tilesBetween(m_viewTop, m_viewTop + seen, laid->height)
                              + tilesBetween(m_viewTop - seen, m_viewTop + 2 * seen, laid->height);
    const qreal ratio = pixelRatio();
    for (const int number : wanted) {
        if (tiles.drawn.contains(number) || tiles.asked.contains(number) || tiles.onScreen.contains(number))
            continue;
        tiles.asked.insert(number);
        laid->drawTile(number, ratio);
    }
}

void GYCMarkdownView::showNextWhenDrawn()
{
    if (!m_next)
        return;
    for (const int number : tilesBetween(m_viewTop, m_viewTop + seenHeight(), m_next->height)) {
        if (!m_nextTiles.drawn.contains(number))
            return;
    }
    if (m_shown)
        m_shown->close();
    m_shown = std::move(m_next);
    m_next.reset();
    m_shownTiles = std::move(m_nextTiles);
    m_nextTiles = {};
    ++m_generation;
    if (m_contentHeight != m_shown->height) {
        m_contentHeight = m_shown->height;
        emit contentHeightChanged();
    }
    askForTiles(m_shown.get(), m_shownTiles);
    update();
    updateBusy();
}

void GYCMarkdownView::updateBusy()
{
    const bool busy = !m_text.isEmpty()
                      && (!m_picturesDecoded || m_layoutTimer.isActive() || m_laying || m_layoutPending || m_next);
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QSGNode *GYCMarkdownView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *root = static_cast<TileNode *>(old);
    QQuickWindow *shownIn = window();
    if (!m_shown || !shownIn) {
        delete root;
        m_shownTiles.onScreen.clear();
        return nullptr;
    }
    if (!root)
        root = new TileNode;
    if (root->generation != m_generation) {
        root->clear();
        root->generation = m_generation;
    }
    // the tiles around the view stay, for a view that moves back
    const qreal seen = seenHeight();
    const qreal keptFrom = m_viewTop - 2 * seen;
    const qreal keptTo = m_viewTop + 3 * seen;
    const auto kept = [&](int number) {
        const qreal top = qreal(number) * tileHeight;
        return top + tileHeight > keptFrom && top < keptTo;
    };
    for (auto tile = root->tiles.begin(); tile != root->tiles.end();) {
        if (kept(tile.key())) {
            ++tile;
            continue;
        }
        m_shownTiles.onScreen.remove(tile.key());
        tile = root->remove(tile);
    }
    for (auto drawn = m_shownTiles.drawn.cbegin(); drawn != m_shownTiles.drawn.cend(); ++drawn) {
        const int number = drawn.key();
        if (!kept(number))
            continue;
        const auto present = root->tiles.find(number);
        if (present != root->tiles.end())
            root->remove(present);
        const qreal top = qreal(number) * tileHeight;
        QSGImageNode *node = shownIn->createImageNode();
        node->setTexture(shownIn->createTextureFromImage(*drawn));
        node->setOwnsTexture(true);
        node->setRect(QRectF(0, top, m_shown->width, qMin<qreal>(tileHeight, m_shown->height - top)));
        root->appendChildNode(node);
        root->tiles.insert(number, node);
        m_shownTiles.onScreen.insert(number);
    }
    m_shownTiles.drawn.clear();
    return root;
}

#include "gyc_markdownview.moc"
