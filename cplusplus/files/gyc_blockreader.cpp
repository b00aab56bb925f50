/*
 * GYCBlockReader serves reads and skips from blocks of 64 KiB, read from the file's current
 * position. read copies across block ends, refilling as needed. skip is a read with no
 * destination.
 */
#include "files/gyc_blockreader.h"

#include <algorithm>

bool GYCBlockReader::read(char *out, qint64 count)
{
    while (count > 0) {
        if (m_at == m_block.size() && !refill())
            return false;
        const qint64 taken = std::min(count, qint64(m_block.size() - m_at));
        // A null out, as skip passes, only moves past the bytes.
        if (out != nullptr) {
            std::copy_n(m_block.constData() + m_at, taken, out);
            out += taken;
        }
        m_at += taken;
        count -= taken;
    }
    return true;
}

bool GYCBlockReader::skip(qint64 count)
{
    return read(nullptr, count);
}

bool GYCBlockReader::refill()
{
    // Near the end the block is shorter; an empty block means the file has ended.
    m_block = m_file.read(1 << 16);
    m_at = 0;
    return !m_block.isEmpty();
}
