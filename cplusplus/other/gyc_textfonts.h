#pragma once

#include <QBitArray>
#include <QFont>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Loads the fonts a text needs before the text item lays it out, a little
// at a time on the interface thread, and keeps them loaded while the text
// is shown.
//
// A character that the text's own font lacks sends the layout through the
// fonts installed in search of one that has it; a script that none of them
// serves loads and drops each of them. A text of many thousands of distinct
// characters (many scripts, every plane) takes seconds so. Qt keeps what it
// found for the thread that looked (each thread has a font cache of its
// own), so it cannot be looked for beside the interface; and as soon as
// the scene graph's thread has drawn the text, the font the text item and
// that thread share forgets what the interface thread had found, which is
// then dropped from the full cache at its next clean-up: every later layout
// (a new width, the bar appearing, word wrap) would look for all of it
// again. So the characters are laid out here first, a few at a time
// between the window's events, in a copy of the font that only this object
// uses: the interface thread's cache keeps what that copy found for as long
// as the copy lives, and the text item's layouts, which ask the cache for
// the same font, find it there.
class GYCTextFonts : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // characters are being loaded
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    explicit GYCTextFonts(QObject *parent = nullptr);
    ~GYCTextFonts() override;

    // At most this many characters new to a font are laid out in one turn
    // of the event loop, and no more once a turn has taken turnMs.
    static constexpr int charactersPerTurn = 64;
    static constexpr int turnMs = 20;
    // a layout holds at most this many characters new to the font
    static constexpr int charactersPerPiece = 16;
    // the fonts kept loaded: the size shown, and a new one being loaded
    static constexpr int sizesKept = 2;

    // Loads what the text needs in font at pointSize, then calls then()
    // (the text may be laid out). A text with nothing new to load, or so
    // little that the first turn loads it, is answered at once, before
    // this returns; else in a later turn, after the texts asked for
    // before.
    Q_INVOKABLE void prepare(const QString &text, const QFont &font, int pointSize, const QJSValue &then);

    bool isBusy() const { return !m_jobs.isEmpty(); }

signals:
    void busyChanged();

private:
    // a font as this object alone uses it, and the characters laid out in
    // it so far
    struct Kept
    {
        QFont font;
        QBitArray done;
    };
    struct Job
    {
        QString text;
        // the font's key in m_kept
        QString font;
        qsizetype at = 0;
        QJSValue then;
    };

    // The font kept for font at pointSize, made when there is none yet:
    // its key.
    QString keep(const QFont &font, int pointSize);
    // One turn's work on the first job; true when it is done.
    bool work(Job &job);
    void nextTurn();
    void finish(Job job);

    // by their keys, the most recently asked for last
    QList<QPair<QString, Kept>> m_kept;
    QList<Job> m_jobs;
    QTimer m_turn;
};
