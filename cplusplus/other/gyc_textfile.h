#pragma once

#include "other/gyc_detachedwork.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

// A text file too large to lay out at once, shown a stretch at a time. The
// text viewer asks for the stretch of whole lines around a place in the
// file (a byte offset), maps positions in that stretch back to offsets for
// its scroll bar, and searches the whole file on a worker thread. Only the
// stretch shown and the block being searched are held in memory, whatever
// the file's size, and the end of a file is read without reading what
// comes before it.
//
// Every read happens beside the interface (GYCDetachedWork): the file is
// opened, each stretch read and the whole text copied on threads that
// nobody waits for, so a file whose reads stall (a network or FUSE file
// system that stops answering) leaves the window answering. Only a regular
// file is opened; anything else (a FIFO would wait for a writer) fails.
//
// The file is taken at the length it has when it is opened: a log that
// grows meanwhile shows that length. Encodings as for every text shown
// (layoutOf, GYCTextEncoding): Unicode, or a legacy encoding of one byte
// or more to a character. A stretch never ends inside a character. What
// cannot be shown as text shows as U+FFFD
// (GYCTextProcessing::replaceUnprintable).
class GYCTextFile : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString source READ getSource WRITE setSource NOTIFY sourceChanged)
    // offsets as numbers QML can hold (files above 2 GB too)
    Q_PROPERTY(double textStart READ getTextStart NOTIFY sourceChanged)
    Q_PROPERTY(double fileBytes READ getFileBytes NOTIFY sourceChanged)
    Q_PROPERTY(double start READ getStart NOTIFY stretchChanged)
    Q_PROPERTY(double end READ getEnd NOTIFY stretchChanged)
    Q_PROPERTY(bool atStart READ isAtStart NOTIFY stretchChanged)
    Q_PROPERTY(bool atEnd READ isAtEnd NOTIFY stretchChanged)
    Q_PROPERTY(bool searching READ isSearching NOTIFY searchingChanged)
    Q_PROPERTY(double maxCopyBytes READ getMaxCopyBytes CONSTANT)
    // the lines are wrapped where they are shown (from the next stretch on)
    Q_PROPERTY(bool wrapped MEMBER m_wrapped NOTIFY wrappedChanged)

public:
    explicit GYCTextFile(QObject *parent = nullptr);
    ~GYCTextFile() override;

    // At most this far on either side of the place asked for, in bytes
    // and in lines, is laid out at once.
    static constexpr qint64 stretchBytes = 64 * 1024;
    static constexpr int stretchLines = 1000;
    // Unwrapped, at least this many lines on either side, within
    // longStretchBytes.
    static constexpr int minimumLines = 100;
    static constexpr qint64 longStretchBytes = 1024 * 1024;
    // A line longer than longLineBytes costs far more to lay out and draw
    // than its bytes tell (all of a line is drawn as soon as any of it
    // shows): wrapped, the stretch holds at most pieceBytes of such lines
    // on either side of the place; a place deep in a long line cuts it
    // pieceBytes on either side. A long line left out next to the lines
    // held is held in part, as far as that room allows (unwrapped too).
    static constexpr qint64 longLineBytes = 4 * 1024;
    static constexpr qint64 pieceBytes = 16 * 1024;
    // What "Copy all content" copies at most.
    static constexpr qint64 copyBound = qint64(64) * 1024 * 1024;
    // The search reads the file in blocks of this size.
    static constexpr qint64 searchBlock = qint64(4) * 1024 * 1024;

    // The length of a byte-order mark of the encoding.
    static qsizetype markLength(QStringConverter::Encoding encoding);

    QString getSource() const { return m_source; }
    void setSource(const QString &path);
    double getTextStart() const { return double(m_layout.textStart); }
    double getFileBytes() const { return double(m_layout.size); }
    double getStart() const { return double(m_shown.start); }
    double getEnd() const { return double(m_shown.end); }
    bool isAtStart() const { return m_shown.start <= m_layout.textStart; }
    bool isAtEnd() const { return m_shown.end >= m_shown.limit; }
    bool isSearching() const { return m_searching; }
    double getMaxCopyBytes() const { return double(copyBound); }

    // Reads the stretch of whole lines around offset (a long line is cut
    // at a character) and answers with stretchRead(),
    // or failed() when the file cannot be read. A new read, or a new
    // source, replaces the one underway, whose answer does not come.
    Q_INVOKABLE void readStretch(double offset);
    // The stretch read, which becomes the current one: its text.
    Q_INVOKABLE QString takeStretch();
    // The text of the stretch read, before it is taken.
    Q_INVOKABLE QString readText() const { return m_read.text; }
    // The offset in the file of a position in the current stretch, and
    // back: -1 when the offset lies outside the stretch.
    Q_INVOKABLE double offsetOf(int position) const;
    Q_INVOKABLE int positionOf(double offset) const;

    // Looks for term in the whole file on a worker thread and answers with
    // found(): forwards, the first match that begins at or after from, else
    // the first of all; backwards, the last match that begins before the
    // one ending at from, else the last of all. A new search ends the one
    // running.
    Q_INVOKABLE void find(const QString &term, double from, bool backwards, bool caseSensitive);
    Q_INVOKABLE void cancelSearch();

    // Puts the whole text on the clipboard once it is read; false when the
    // file is above copyBound (or not open), and nothing is copied.
    Q_INVOKABLE bool copyAll();

    // One search, also used by the worker: the match's offset and length
    // in bytes, offset -1 for none or when cancelled.
    struct Match
    {
        qint64 offset = -1;
        qint64 length = 0;
    };
    struct Layout
    {
        QStringConverter::Encoding encoding = QStringConverter::Utf8;
        // the legacy encoding the file is read in, by its name, when it is
        // no UTF-8 and has no mark (encoding is then unused)
        QByteArray legacy;
        // ...one with characters of more than one byte (Shift-JIS, EUC,
        // GB18030, Big5, UHC); else each byte is one character. A byte below
        // 0x30 (a line break among them) is a character of its own in
        // each of them.
        bool multiByte = false;
        qint64 textStart = 0; // after the byte-order mark
        qint64 size = 0;
        int unit = 1; // bytes of a code unit
    };
    // How a text file is read, decided once per file from its first
    // encodingSampleBytes (head; all of it when whole) by GYCTextEncoding:
    // a byte-order mark, UTF-8, UTF-16 or UTF-32 by the pattern of their
    // zero bytes, a legacy encoding the detectors name, else the locale's
    // 8-bit encoding or Windows-1252. size is left 0.
    static constexpr qint64 encodingSampleBytes = 512 * 1024;
    static Layout layoutOf(QByteArrayView head, bool whole);
    // A decoder of the layout's encoding; each call decodes on its own (a
    // mark inside the text is a character like any other).
    static QStringDecoder decoderOf(const Layout &layout);
    // data decoded in the layout's encoding (a character cut by data's end
    // is a stand-in).
    static QString decode(QByteArrayView data, const Layout &layout);
    // The beginning of a file (all of it when whole) decoded as the text
    // viewer reads the file: in the encoding layoutOf chooses for it, after
    // the byte-order mark; a character cut by the end of a head that is not
    // whole is left out.
    static QString decodeHead(QByteArrayView head, bool whole);
    // The start of the character that holds the byte at pos of data (pos a
    // multiple of the unit from data's start, which starts a character);
    // data.size() stays, unless a character of a multi-byte legacy
    // encoding is cut there. In those, the characters are read from the
    // last byte before pos that stands alone (no part of a longer
    // character), else from data's start.
    static qsizetype characterStart(QByteArrayView data, qsizetype pos, const Layout &layout);
    // The bytes at the start of data that decode to text (a beginning of
    // data's decoded text).
    static qint64 bytesOfCharacters(QByteArrayView data, QStringView text, const Layout &layout);
    static Match search(QFile &file, const Layout &layout, const QString &term, qint64 from, bool backwards,
                        bool caseSensitive, const std::atomic_bool &cancel);

    // The file open for reading stretches, shared with the threads that
    // read them: closed when the last of them lets it go.
    struct OpenFile;
    // A stretch: where it lies in the file, its bytes, its text, and where
    // each of its lines starts in both.
    struct Stretch
    {
        qint64 start = 0;
        qint64 end = 0;
        // the end of what the file still holds (it may have been cut)
        qint64 limit = 0;
        QByteArray bytes;
        QString text;
        QList<qsizetype> lineBytes{0};
        QList<qsizetype> lineChars{0};
        bool failed = false;
    };
    static Stretch stretchAround(int fd, const Layout &layout, qint64 limit, double where, bool wrapped);

signals:
    void sourceChanged();
    void stretchChanged();
    void searchingChanged();
    void wrappedChanged();
    // the file is open: textStart and fileBytes tell of it
    void opened();
    // the stretch asked for last is read: takeStretch() gives it
    void stretchRead();
    // the file cannot be opened or read (the warning has been logged)
    void failed();
    // offset -1: not found
    void found(double offset, double length);

private:
    void stopSearch();
    void setSearching(bool searching);

    QString m_source;
    bool m_wrapped = true;
    std::shared_ptr<const OpenFile> m_file;
    Layout m_layout;
    // the current stretch
    Stretch m_shown;
    // the stretch read, until it is taken
    Stretch m_read;

    bool m_searching = false;
    std::shared_ptr<std::atomic_bool> m_cancel;

    // opening and stretches; searches; copies
    GYCDetachedWork m_reads{this};
    GYCDetachedWork m_searches{this};
    GYCDetachedWork m_copies{this};
};
