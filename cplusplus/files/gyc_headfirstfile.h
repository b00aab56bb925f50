#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file for Qt's image reader whose head (and tail) are read into memory
// first. While it chooses a reader for a file, Qt's image reader holds one
// lock of the whole process, and its format plug-ins look at the file
// meanwhile (at its start, and at its end for a TGA footer): a read that
// does not return there (a network or FUSE file system that stops
// answering) would hold every other picture, in every thread, with it.
// This file shows the plug-ins only what was read before with no lock
// held; reads past it give nothing until readOn(), called once the reader
// has chosen (after its canRead(), format() or supportsAnimation()). It is
// a QFile, so that the reader goes by its suffix as it does for a file
// name.
class GYCHeadFirstFile : public QFile
{
public:
    // what Qt's plug-ins and its MIME database look at, with room to spare
    static constexpr qint64 defaultHeadBytes = 64 * 1024;
    static constexpr qint64 tailBytes = 4 * 1024;
    // what Qt's MIME database reads of a file's content
    static constexpr qint64 mimeHeadBytes = 16 * 1024;

    explicit GYCHeadFirstFile(const QString &path, qint64 headBytes = defaultHeadBytes);
    ~GYCHeadFirstFile() override;

    // Opens the file to read and reads its head, and its tail too when
    // asked (for a decode, which reads all of the file anyway; a look at
    // the file reads no further than it needs); false (logged) when it
    // cannot be opened or read.
    bool openHead(bool withTail = false);
    // The head read by openHead().
    const QByteArray &head() const { return m_head; }
    // Has reads of the head give `bytes` from `at` on in place of the
    // file's own (what a reader must be told otherwise than the file says);
    // false when they do not lie within the head read.
    bool replaceInHead(qint64 at, const QByteArray &bytes);
    // Reads go on past the head from now on.
    void readOn() { m_readOn = true; }

protected:
    qint64 readData(char *data, qint64 maxlen) override;

private:
    qint64 m_headBytes;
    QByteArray m_head;
    // the last bytes of a file longer than its head, and where they start
    QByteArray m_tail;
    qint64 m_tailStart = -1;
    bool m_readOn = false;
};
