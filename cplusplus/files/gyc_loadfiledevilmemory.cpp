#include "files/gyc_loadfiledevilmemory.h"

#include "files/gyc_loadhelpers.h"

#include <IL/il.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

namespace {

// The bound of one allocation while a file is read, 0 for none; the
// largest allocation refused under it. (Only ever changed under the DevIL
// lock; atomic because DevIL's own threads, if any, read it too.)
std::atomic<qint64> limitBytes{0};
std::atomic<qint64> refused{0};

constexpr qint64 mib = qint64(1) << 20;
constexpr qint64 floorBytes = 64 * mib;
constexpr qint64 bytesPerDeclaredPixel = 16;
constexpr qint64 bytesPerFileByte = 2048;

void *ILAPIENTRY allocate(const ILsizei size)
{
    const qint64 limit = limitBytes.load(std::memory_order_relaxed);
    if (limit > 0 && (size > ILsizei(std::numeric_limits<qint64>::max()) || qint64(size) > limit)) {
        const qint64 asked = size > ILsizei(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                  : qint64(size);
        qint64 before = refused.load(std::memory_order_relaxed);
        while (asked > before && !refused.compare_exchange_weak(before, asked, std::memory_order_relaxed)) {
        }
        return nullptr;
    }
    // (calloc aligns as malloc does, which is how DevIL allocates its own)
    return std::calloc(size > 0 ? size : 1, 1);
}

void ILAPIENTRY release(const void *memory)
{
    std::free(const_cast<void *>(memory));
}

} // namespace

void GYCLoadFileDevilMemory::install()
{
    ilSetMemory(allocate, release);
}

qint64 GYCLoadFileDevilMemory::allocationLimit(qint64 fileBytes, const QSize &declared)
{
    // (in doubles: a header may claim more than 64 bits count)
    double largest = double(floorBytes);
    if (declared.isValid())
        largest = std::max(largest, double(declared.width()) * declared.height() * bytesPerDeclaredPixel);
    if (fileBytes > 0)
        largest = std::max(largest, double(fileBytes) * bytesPerFileByte);
    return largest >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(largest);
}

GYCLoadFileDevilMemory::Reading::Reading(qint64 fileBytes, const QSize &declared)
    : m_fileBytes(fileBytes)
{
    refused = 0;
    limitBytes = allocationLimit(fileBytes, declared);
}

GYCLoadFileDevilMemory::Reading::~Reading()
{
    limitBytes = 0;
}

qint64 GYCLoadFileDevilMemory::Reading::refusedBytes() const
{
    return refused.load();
}

QString GYCLoadFileDevilMemory::Reading::refusalText() const
{
    const qint64 bytes = refusedBytes();
    if (bytes == 0)
        return {};
    return GYCLoadHelpers::tooLargeText(QStringLiteral("the file claims %1 MiB at once, more than its %2 bytes hold")
                                            .arg((bytes + mib - 1) / mib)
                                            .arg(m_fileBytes));
}
