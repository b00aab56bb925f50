#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>

class QQuickWindow;

// Keeps the glyphs of Qt's own (distance fields) that the text viewer's
// window holds for its text within bounds.
//
// The window keeps a distance field for every character its text has been
// drawn with, in a cache per font that only grows while anything still
// draws from it: paging through a text of many thousands of distinct
// characters (a large file of ideographs) would cost hundreds of
// megabytes. So the distinct characters drawn since the glyphs were last
// let go are counted (what was in view, whenever the view or its text
// changes); past keptBeyondView beyond those in view, the view covers
// itself with a picture of itself, the text item draws nothing for a frame
// while the window drops the glyph caches nothing draws from, and the text
// is drawn again, as it was: its text, lay-out, selection, size and the
// view's place do not change. Text drawn with the font's own glyphs is not
// counted: the viewer bounds those where it chooses them.
//
// Qt drops the caches when its font database changes; the window is told
// so through its own slot for that. A Qt without it keeps them (and says
// so once).
class GYCTextGlyphs : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // the text item (a TextEdit) and the Flickable it is shown in
    Q_PROPERTY(QQuickItem *text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // a ShaderEffectSource over the view, hidden, that is not live; shown
    // while the text draws nothing
    Q_PROPERTY(QQuickItem *cover READ cover WRITE setCover NOTIFY coverChanged)
    // the distinct characters drawn with Qt's own glyphs since they were
    // last let go
    Q_PROPERTY(int drawn READ drawn NOTIFY drawnChanged)
    // the glyphs are being let go
    Q_PROPERTY(bool releasing READ isReleasing NOTIFY releasingChanged)

public:
    explicit GYCTextGlyphs(QObject *parent = nullptr);
    ~GYCTextGlyphs() override;

    static constexpr int keptBeyondView = 2048;

    QQuickItem *text() const { return m_text; }
    void setText(QQuickItem *text);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    QQuickItem *cover() const { return m_cover; }
    void setCover(QQuickItem *cover);
    int drawn() const { return int(m_drawn.size()); }
    bool isReleasing() const { return m_stage != Stage::Idle; }

signals:
    void textChanged();
    void viewChanged();
    void coverChanged();
    void drawnChanged();
    void releasingChanged();
    // the glyphs were let go and the text is drawn again
    void released();

private:
    enum class Stage { Idle, Covering, Emptied };

    // counts what is in view once the event loop comes back
    void schedule();
    void count();
    // the distinct characters of the text in view
    QSet<char32_t> inView() const;

    void release();
    // the next stage, once the present one has reached a frame
    void advance();
    void enterStage(Stage stage);
    // the text drawn again, the cover gone
    void finish();
    void watchWindow(QQuickWindow *window);

    QPointer<QQuickItem> m_text;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickItem> m_cover;
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_textConnections;
    QList<QMetaObject::Connection> m_viewConnections;
    QList<QMetaObject::Connection> m_windowConnections;
    QSet<char32_t> m_drawn;
    QTimer m_count;
    Stage m_stage = Stage::Idle;
    int m_serial = 0;
    // the stage (with its serial) the interface is in, and the one the
    // last frame was synchronised in (noted on the render thread)
    std::atomic<int> m_token{0};
    std::atomic<int> m_syncedToken{0};
};
