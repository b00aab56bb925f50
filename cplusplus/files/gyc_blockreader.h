#pragma once

#include <QByteArray>
#include <QFile>

// A file read from where it stands a block at a time, so that walking
// through its small pieces (the packets of a run-length coded picture)
// costs neither a copy of the file nor a call for each piece.
class GYCBlockReader
{
public:
    explicit GYCBlockReader(QFile &file) : m_file(file) {}

    // The next `count` bytes into `out`; false when the file ends first.
    bool read(char *out, qint64 count);
    // Past the next `count` bytes; false when the file ends first.
    bool skip(qint64 count);

private:
    // The next block of the file; false at its end.
    bool refill();

    QFile &m_file;
    QByteArray m_block;
    qsizetype m_at = 0;
};
