#include "other/gyc_textglyphs.h"

#include <QDebug>
#include <QQuickWindow>

namespace {

// Ends the connections made to an item that is no longer watched.
void disconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
}

// TextEdit.QtRendering
constexpr int qtRendering = 0;

constexpr char fontsChanged[] = "handleFontDatabaseChanged";

int positionAt(QQuickItem *text, qreal x, qreal y)
{
    int position = -1;
    QMetaObject::invokeMethod(text, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, x), Q_ARG(qreal, y));
    return position;
}

// Whether the window can be told to drop its glyph caches; said once when
// it cannot.
bool canDropCaches(QQuickWindow *window)
{
    if (window->metaObject()->indexOfMethod(QByteArray(fontsChanged) + "()") >= 0)
        return true;
    static bool said = false;
    if (!said) {
        said = true;
        qWarning() << "This Qt cannot be told to drop the glyphs of text no longer shown: a text of many distinct"
                      " characters keeps them all";
    }
    return false;
}

} // namespace

GYCTextGlyphs::GYCTextGlyphs(QObject *parent)
    : QObject(parent)
{
    m_count.setSingleShot(true);
    m_count.setInterval(0);
    connect(&m_count, &QTimer::timeout, this, &GYCTextGlyphs::count);
}

GYCTextGlyphs::~GYCTextGlyphs()
{
    // (a viewer going while its text draws nothing takes the text with it,
    // but the window's connections go first)
    watchWindow(nullptr);
    if (m_stage == Stage::Emptied && m_text)
        m_text->setFlag(QQuickItem::ItemHasContents, true);
}

void GYCTextGlyphs::setText(QQuickItem *text)
{
    if (m_text == text)
        return;
    if (m_stage != Stage::Idle)
        finish();
    disconnectAll(m_textConnections);
    m_text = text;
    m_drawn.clear();
    if (m_text) {
        m_textConnections << connect(m_text, SIGNAL(textChanged()), &m_count, SLOT(start()))
                          << connect(m_text, SIGNAL(renderTypeChanged()), &m_count, SLOT(start()))
                          << connect(m_text, &QQuickItem::heightChanged, this, &GYCTextGlyphs::schedule)
                          << connect(m_text, &QQuickItem::widthChanged, this, &GYCTextGlyphs::schedule)
                          << connect(m_text, &QQuickItem::visibleChanged, this, &GYCTextGlyphs::schedule);
    }
    emit textChanged();
    emit drawnChanged();
    schedule();
}

void GYCTextGlyphs::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    disconnectAll(m_viewConnections);
    m_view = view;
    if (m_view) {
        m_viewConnections << connect(m_view, SIGNAL(contentYChanged()), &m_count, SLOT(start()))
                          << connect(m_view, SIGNAL(contentXChanged()), &m_count, SLOT(start()))
                          << connect(m_view, &QQuickItem::heightChanged, this, &GYCTextGlyphs::schedule)
                          << connect(m_view, &QQuickItem::widthChanged, this, &GYCTextGlyphs::schedule);
    }
    emit viewChanged();
    schedule();
}

void GYCTextGlyphs::setCover(QQuickItem *cover)
{
    if (m_cover == cover)
        return;
    m_cover = cover;
    emit coverChanged();
}

void GYCTextGlyphs::schedule()
{
    m_count.start();
}

QSet<char32_t> GYCTextGlyphs::inView() const
{
    QSet<char32_t> found;
    const QString all = m_text->property("text").toString();
    if (all.isEmpty() || m_view->width() <= 0 || m_view->height() <= 0)
        return found;
    // whole lines, from the one at the view's top to the one at its
    // bottom: the text item draws whole lines
    const QPointF top = m_view->mapToItem(m_text, QPointF(0, 0));
    const QPointF bottom = m_view->mapToItem(m_text, QPointF(m_view->width(), m_view->height()));
    if (bottom.y() < 0 || top.y() > m_text->height())
        return found;
    const int from = qBound(0, positionAt(m_text, 0, qMax<qreal>(0, top.y())), int(all.size()));
    const int to = qBound(from, positionAt(m_text, 1e9, qMin(bottom.y(), m_text->height())), int(all.size()));
    const QStringView shown = QStringView(all).mid(from, to - from);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (c.unicode() < 0x80) {
            if (c.unicode() > 0x20)
                found.insert(c.unicode());
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate()) {
            found.insert(QChar::surrogateToUcs4(c, shown.at(i + 1)));
            ++i;
        } else {
            found.insert(c.unicode());
        }
    }
    return found;
}

void GYCTextGlyphs::count()
{
    if (m_stage != Stage::Idle || !m_text || !m_view || !m_text->isVisible() || !m_text->window())
        return;
    if (m_text->property("renderType").toInt() != qtRendering)
        return;
    const QSet<char32_t> shown = inView();
    const qsizetype before = m_drawn.size();
    m_drawn.unite(shown);
    if (m_drawn.size() != before)
        emit drawnChanged();
    if (m_drawn.size() > shown.size() + keptBeyondView && m_cover && canDropCaches(m_text->window()))
        release();
}

void GYCTextGlyphs::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    disconnectAll(m_windowConnections);
    m_window = window;
    if (!m_window)
        return;
    // The stage a frame was synchronised in, noted while the interface
    // waits (on the render thread); once a frame is shown after it, the
    // next stage, on this thread. What changes then reaches the frame after
    // the one that was synchronised, which is drawn first.
    m_windowConnections << connect(
        m_window, &QQuickWindow::afterSynchronizing, this, [this] { m_syncedToken.store(m_token.load()); },
        Qt::DirectConnection);
    m_windowConnections << connect(m_window, &QQuickWindow::frameSwapped, this, &GYCTextGlyphs::advance,
                                   Qt::QueuedConnection);
}

void GYCTextGlyphs::enterStage(Stage stage)
{
    const bool was = m_stage != Stage::Idle;
    m_stage = stage;
    if (stage == Stage::Idle) {
        m_token.store(0);
    } else {
        ++m_serial;
        m_token.store((m_serial & 0xffffff) << 2 | int(stage));
    }
    if (was != (stage != Stage::Idle))
        emit releasingChanged();
}

// A frame with the cover in view, showing the view as it is (the cover's
// picture is taken in the frame it first shows in); then a frame in which
// the text item draws nothing and the window drops the caches nothing draws
// from; then the text drawn again, in the frame that takes the cover away.
void GYCTextGlyphs::release()
{
    QQuickWindow *window = m_text->window();
    watchWindow(window);
    enterStage(Stage::Covering);
    m_cover->setVisible(true);
    QMetaObject::invokeMethod(m_cover, "scheduleUpdate");
    window->update();
}

void GYCTextGlyphs::advance()
{
    if (m_stage == Stage::Idle || m_syncedToken.load() != m_token.load())
        return;
    if (!m_text || !m_cover || !m_window || m_text->window() != m_window) {
        finish();
        return;
    }
    if (m_stage == Stage::Covering) {
        enterStage(Stage::Emptied);
        // (the text's node goes with the next frame: it is marked first,
        // since an item without contents takes no mark)
        m_text->update();
        m_text->setFlag(QQuickItem::ItemHasContents, false);
        QMetaObject::invokeMethod(m_window, fontsChanged);
        m_window->update();
        return;
    }
    finish();
    emit released();
}

void GYCTextGlyphs::finish()
{
    if (m_stage == Stage::Idle)
        return;
    if (m_text) {
        m_text->setFlag(QQuickItem::ItemHasContents, true);
        m_text->update();
    }
    if (m_cover)
        m_cover->setVisible(false);
    enterStage(Stage::Idle);
    // what is drawn now: what is in view
    if (m_text && m_view && m_text->window())
        m_drawn = inView();
    else
        m_drawn.clear();
    emit drawnChanged();
    schedule();
}
