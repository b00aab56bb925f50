#pragma once

#include "other/gyc_detachedwork.h"

#include <QFont>
#include <QImage>
#include <QMap>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

// Rendered Markdown. The text is laid out and its pictures are decoded
// beside the interface, and only the part in view (and a screen around it)
// is drawn, in tiles, by the thread that laid it out: what the view holds
// follows its size and the pictures the text names, not the length of the
// text or how often it names them. Each picture the text shows from disk is
// decoded once for a width, as every picture is
// (GYCProviderFull::fittedPicture: by the decoder, fitted within
// pictureWidth across), and every place that names it draws that one. The
// text is laid out once its pictures are decoded; pictures that take longer
// leave their place blank for a while, and the text is laid out again as
// they come (seldom: each time after twice as long as the time before).
// A text laid out anew replaces the one shown once the part in view is
// drawn. Links are shown; nothing follows them.
class GYCMarkdownView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    // the Markdown text; "" for nothing
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // the folder relative picture addresses resolve against
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    // the widest a picture is drawn (the text itself wraps at the width)
    Q_PROPERTY(int pictureWidth READ pictureWidth WRITE setPictureWidth NOTIFY pictureWidthChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    // The part of the view in view: from viewTop, viewHeight high (by
    // default the window's height).
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewTopChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewHeightChanged)
    // the height of the text shown (0 until it first is)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)
    // The text, its width, its font or its pictures are still being laid
    // out, decoded or drawn: what shows is not yet all of it as asked for.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit GYCMarkdownView(QQuickItem *parent = nullptr);
    ~GYCMarkdownView() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    int pictureWidth() const { return m_pictureWidth; }
    void setPictureWidth(int width);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    qreal viewTop() const { return m_viewTop; }
    void setViewTop(qreal top);
    qreal viewHeight() const { return m_viewHeight; }
    void setViewHeight(qreal height);
    qreal contentHeight() const { return m_contentHeight; }
    bool busy() const { return m_busy; }

    // A picture as decoded for the text: null where it cannot be shown.
    struct Picture
    {
        QImage image;
        // its own size, before it was fitted
        QSize fullSize;
        // the width it was fitted within
        int width = 0;
        // no file is there: its description shows in its place
        bool missing = false;
    };
    // The pictures decoded so far for one text and width: filled beside
    // the interface, read by it (the lock guards the map only).
    class Pictures;
    // A text laid out on a thread of its own, which draws it.
    class Laid;
    // Where the threads beside the interface post their answers.
    struct Mailbox;

signals:
    void textChanged();
    void folderChanged();
    void pictureWidthChanged();
    void fontChanged();
    void viewTopChanged();
    void viewHeightChanged();
    void contentHeightChanged();
    void busyChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // The tiles of a text laid out: drawn and not yet on screen, asked
    // for, and on screen (this one written by the render thread while the
    // interface waits for it).
    struct Tiles
    {
        QMap<int, QImage> drawn;
        QSet<int> asked;
        QSet<int> onScreen;
    };

    // The pictures are decoded anew (the text, its folder or the picture
    // width changed), keeping those that stay as they are.
    void decodePictures();
    // paths: the pictures the text shows from disk; elsewhere: the others
    void picturesDecoded(const QStringList &paths, const QStringList &elsewhere);
    // The text is laid out anew once the one being laid out is done.
    void layOut();
    void startLayout();
    void laidOut(quint64 id, qreal laidWidth, qreal laidHeight, bool done);
    void tileDrawn(quint64 id, int number, qreal ratio, const QImage &tile);
    // Asks the text for the tiles around the view that it lacks; the
    // part in view first.
    void askForTiles(Laid *laid, Tiles &tiles);
    // The numbers of the tiles from top to bottom of the text (height
    // high), within it.
    static QList<int> tilesBetween(qreal top, qreal bottom, qreal height);
    // The height of the view, and the pixel ratio tiles are drawn at.
    qreal seenHeight() const;
    qreal pixelRatio() const;
    // The next text shows once the part in view is drawn.
    void showNextWhenDrawn();
    // The part in view moved or changed its height: the tiles it needs are
    // asked for.
    void viewMoved();
    void updateBusy();

    QString m_text;
    QString m_folder;
    int m_pictureWidth = 0;
    QFont m_font;
    qreal m_viewTop = 0;
    qreal m_viewHeight = 0;
    qreal m_contentHeight = 0;
    bool m_busy = false;

    std::shared_ptr<Mailbox> m_mailbox;

    std::shared_ptr<Pictures> m_pictures;
    bool m_picturesDecoded = true;
    std::shared_ptr<std::atomic<bool>> m_picturesCancelled;
    GYCDetachedWork m_picturesWork{this};
    // laid out meanwhile when the pictures take long, each time after
    // twice as long
    QTimer m_showTimer;
    int m_showAfterMs = 0;
    // the pictures the last layout had
    qsizetype m_laidPictures = -1;
    // picture addresses refused (not read from disk) and said so
    QSet<QString> m_refused;

    // a change of the width or of the font lays out once it rests
    QTimer m_layoutTimer;
    bool m_layoutPending = false;
    // the text being laid out, the one laid out that waits for the part
    // in view to be drawn, and the one shown
    std::shared_ptr<Laid> m_laying;
    std::shared_ptr<Laid> m_next;
    Tiles m_nextTiles;
    std::shared_ptr<Laid> m_shown;
    Tiles m_shownTiles;
    // changes with the text shown and the pixel ratio of its tiles
    quint64 m_generation = 0;
};
