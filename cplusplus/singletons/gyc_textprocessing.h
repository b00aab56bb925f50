#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Text helpers for the text viewer.
class GYCTextProcessing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GYCTextProcessing(QObject *parent = nullptr);

    // Re-indents JSON text for display: every brace and bracket, and
    // everything after a comma, goes onto a line of its own, indented four
    // blanks per level. The text is not parsed, only rewritten, so the same
    // happens inside strings and to text that is not JSON at all.
    // With maxChars or maxLines not negative, only the lines that fit into
    // that many characters or lines: the lay-out makes the text longer,
    // deep nesting many times longer.
    Q_INVOKABLE QString prettifyJSON(QString json, int maxChars = -1, int maxLines = -1) const;
    // The length of the beginning of json that prettified (a text that
    // prettifyJSON made of json) shows: the lay-out changes only blanks, so
    // the characters that are not blank tell. All of json when prettified
    // shows all of them.
    Q_INVOKABLE int jsonSourceLength(QString json, QString prettified) const;

    // The Markdown text with the address of every picture it shows (by a
    // relative or absolute path, or a "file:" address, also through a
    // reference) made into fittedPictureAddress(path, width): the picture
    // decoded and fitted within `width` pixels across (one wider than the
    // view would not be drawn at all in a line of text). Relative paths
    // resolve against `folder`. The pictures are found as Qt's own Markdown
    // reader finds them. A picture known to be at least `width` wide that
    // follows something on its line starts a line of its own, as it would
    // in a browser: Qt's text would wrap it itself, but keep the line it
    // leaves as tall as the picture. A picture whose file is missing (its
    // path in `missing`) gives way to its description, as in a browser, and
    // comments in HTML blocks are left out (Qt's reader would show a
    // comment's later lines). Everything else stays as it is.
    static QString markdownWithFittedPictures(const QString &markdown, const QString &folder, int width,
                                              const QSet<QString> &missing = {});
    // How the text so rewritten names the picture at path fitted within
    // width: "image://inline/<width>:::<percent-encoded path>" (the
    // rendered view, GYCMarkdownView, draws it).
    static QString fittedPictureAddress(const QString &path, int width);

    // The pictures a Markdown text shows from disk, each once, in the
    // order they first appear: their paths, relative ones resolved against
    // `folder` (as Qt's reader names them, also where escapes left the
    // address as it stands). The addresses of the other pictures, each
    // once, go to `elsewhere` (data, a web address, a resource).
    static QStringList picturePaths(const QString &markdown, const QString &folder, QStringList *elsewhere = nullptr);

    // The width of a picture of rendered Markdown, noted where it is
    // decoded (on any thread), so that the text is written anew with it.
    static void notePictureWidth(const QString &path, int width);

    // Whether the text viewer may draw text at a size with the font's own
    // glyphs. The window keeps each glyph drawn that way (a character at a
    // size) for as long as it runs, at a cost of about half a megabyte each
    // on software OpenGL: it draws at most nativeGlyphs so, and a text that
    // would take it past them is drawn with Qt's own glyphs (distance
    // fields, a few kilobytes each, the same for every size). The glyphs
    // of a text that may are counted as drawn.
    Q_INVOKABLE bool mayDrawNatively(const QString &text, qreal pointSize);
    static constexpr qsizetype nativeGlyphs = 512;

    // What cannot be shown as text shows as U+FFFD, one for each UTF-16
    // unit, so that every position in the text stays where it was: control
    // characters other than tab and the line breaks, wherever they are;
    // and every character beyond ASCII in a line of which at least one
    // character in eight is U+FFFD already (bytes that were no character;
    // a line shorter than 256 characters is judged with the text around
    // it). Such a line holds bytes rather than text, and its stray
    // characters of many scripts would each send the layout through every
    // font installed in search of one that draws them.
    static void replaceUnprintable(QString &text);

private:
    // the glyphs drawn with the font's own: a character, and above it the
    // size in quarter points
    QSet<quint64> m_native;
};
