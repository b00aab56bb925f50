#include "files/gyc_headfirstfile.h"

#include "files/gyc_loadhelpers.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>

GYCHeadFirstFile::GYCHeadFirstFile(const QString &path, qint64 headBytes)
    : QFile(path)
    , m_headBytes(std::max<qint64>(headBytes, 0))
{
}

GYCHeadFirstFile::~GYCHeadFirstFile() = default;

bool GYCHeadFirstFile::openHead(bool withTail)
{
    // unbuffered: every read comes to readData() at the device's position
    if (!open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qWarning().noquote() << "Unable to open" << fileName() << ":" << errorString();
        return false;
    }
    const auto failed = [this]() {
        qWarning().noquote() << "Unable to read" << fileName() << ":" << QString::fromLocal8Bit(std::strerror(errno));
        m_head.clear();
        m_tail.clear();
        close();
        return false;
    };
    m_head.resize(m_headBytes);
    const qint64 got = GYCLoadHelpers::readAt(handle(), m_head.data(), m_headBytes, 0);
    if (got < 0)
        return failed();
    m_head.truncate(got);
    // (a file the head holds whole has no tail of its own)
    const qint64 fileSize = size();
    if (withTail && got == m_headBytes && fileSize > got) {
        m_tailStart = std::max(got, fileSize - tailBytes);
        m_tail.resize(fileSize - m_tailStart);
        const qint64 tail = GYCLoadHelpers::readAt(handle(), m_tail.data(), m_tail.size(), m_tailStart);
        if (tail < 0)
            return failed();
        m_tail.truncate(tail);
    }
    return true;
}

bool GYCHeadFirstFile::replaceInHead(qint64 at, const QByteArray &bytes)
{
    if (at < 0 || at > m_head.size() - bytes.size())
        return false;
    m_head.replace(at, bytes.size(), bytes);
    return true;
}

qint64 GYCHeadFirstFile::readData(char *data, qint64 maxlen)
{
    // (called with the device's position where the read begins)
    const qint64 at = pos();
    qint64 done = 0;
    if (at < m_head.size()) {
        done = std::min(maxlen, m_head.size() - at);
        std::memcpy(data, m_head.constData() + at, size_t(done));
    }
    // the head was all of the file
    if (done == maxlen || m_head.size() < m_headBytes)
        return done;
    if (m_readOn) {
        const qint64 more = GYCLoadHelpers::readAt(handle(), data + done, maxlen - done, at + done);
        if (more < 0)
            return done > 0 ? done : -1;
        return done + more;
    }
    // what lies between head and tail gives nothing until the reader has
    // chosen
    const qint64 next = at + done;
    if (m_tailStart < 0 || next < m_tailStart || next >= m_tailStart + m_tail.size())
        return done;
    const qint64 fromTail = std::min(maxlen - done, m_tailStart + m_tail.size() - next);
    std::memcpy(data + done, m_tail.constData() + (next - m_tailStart), size_t(fromTail));
    return done + fromTail;
}
