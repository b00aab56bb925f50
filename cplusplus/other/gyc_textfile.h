#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringConverter>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <thread>

// A text file too large to lay out at once, shown a stretch at a time. The
// text viewer asks for the stretch of whole lines around a place in the
// file (a byte offset), maps positions in that stretch back to offsets for
// its scroll bar, and searches the whole file on a worker thread. Only the
// stretch shown and the block being searched are held in memory, whatever
// the file's size, and the end of a file is read without reading what
// comes before it.
//
// The file is taken at the length it has when it is opened: a log that
// grows meanwhile shows that length. Encodings as for every text shown:
// UTF-8, or UTF-16 or UTF-32 after a byte-order mark. A stretch never ends
// inside a character.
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
    double getStart() const { return double(m_start); }
    double getEnd() const { return double(m_end); }
    bool isAtStart() const { return m_start <= m_layout.textStart; }
    bool isAtEnd() const { return m_end >= m_limit; }
    bool isSearching() const { return m_searching; }
    double getMaxCopyBytes() const { return double(copyBound); }

    // The stretch of whole lines around offset (a line of more than
    // stretchBytes is cut at a character), which becomes the current one.
    Q_INVOKABLE QString stretchAround(double offset);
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

    // Puts the whole text on the clipboard; false when the file is above
    // copyBound, and nothing is copied.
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
        qint64 textStart = 0; // after the byte-order mark
        qint64 size = 0;
        int unit = 1; // bytes of a code unit
    };
    static Match search(QFile &file, const Layout &layout, const QString &term, qint64 from, bool backwards,
                        bool caseSensitive, const std::atomic_bool &cancel);

signals:
    void sourceChanged();
    void stretchChanged();
    void searchingChanged();
    void wrappedChanged();
    // offset -1: not found
    void found(double offset, double length);

private:
    void stopSearch();
    void setSearching(bool searching);

    QString m_source;
    bool m_wrapped = true;
    QFile m_file;
    Layout m_layout;
    qint64 m_start = 0;
    qint64 m_end = 0;
    // the end of what the file still holds (it may have been cut)
    qint64 m_limit = 0;
    // the current stretch: its bytes, its text, and where each of its
    // lines starts in both
    QByteArray m_bytes;
    QString m_text;
    QList<qsizetype> m_lineBytes{0};
    QList<qsizetype> m_lineChars{0};

    bool m_searching = false;
    quint64 m_searchSerial = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::thread m_worker;
};
