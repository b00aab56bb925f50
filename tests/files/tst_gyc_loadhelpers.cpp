// The helpers every loader shares, where a test of a loader does not reach
// them on its own.
#include "files/gyc_loadhelpers.h"

#include "gytesthelper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestLoadHelpers : public QObject
{
    Q_OBJECT

private slots:
    void openRegularWhileAFifoTakesTheName();
};

// A name that a FIFO and a regular file take in turn, as fast as a thread
// can rename them over it, opened again and again meanwhile: a name looked
// at as a regular file may name the FIFO by the time it is opened, which
// then opens at once (without waiting for a writer) and is looked at
// again. Every opening hands back the regular file or refuses, and none
// waits. (A FIFO handed back would be read by a loader, which would wait
// for a writer that never comes.)
void TestLoadHelpers::openRegularWhileAFifoTakesTheName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray regular = QFile::encodeName(dir.filePath(QStringLiteral("regular.png")));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo.png")));
    const QByteArray step = QFile::encodeName(dir.filePath(QStringLiteral("step.png")));
    const QString name = dir.filePath(QStringLiteral("picture.png"));
    const QByteArray named = QFile::encodeName(name);
    GYTest::writeFile(QFile::decodeName(regular), "a regular file's content");
    QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    QCOMPARE(::link(regular.constData(), named.constData()), 0);

    // The name always stands for one of the two: each takes it by a
    // rename(2) of a new link to it over the name.
    std::atomic<bool> stop{false};
    std::atomic<int> renames{0};
    std::atomic<int> renameErrno{0};
    std::thread renamer([&] {
        for (bool toFifo = true; !stop; toFifo = !toFifo) {
            if (::link(toFifo ? fifo.constData() : regular.constData(), step.constData()) != 0
                || ::rename(step.constData(), named.constData()) != 0) {
                renameErrno = errno;
                return;
            }
            ++renames;
        }
    });
    const auto stopRenaming = qScopeGuard([&] {
        stop = true;
        renamer.join();
    });

    // The openings run on a thread of their own: one that waited for a
    // writer would hold it, and a writer of the test's own lets it go
    // once the test has waited long enough, so that it fails in words.
    struct Result
    {
        int opened = 0;
        int refused = 0;
        QString fault;
    };
    Result result;
    std::atomic<bool> opening{true};
    std::thread opener([&] {
        QElapsedTimer spent;
        spent.start();
        for (int attempt = 0; attempt < 20000 && spent.elapsed() < 3000 && result.fault.isEmpty(); ++attempt) {
            QString why;
            const int handle = GYCLoadHelpers::openRegular(name, &why);
            if (handle < 0) {
                if (why != GYCLoadHelpers::notRegularText(name))
                    result.fault = QStringLiteral("refused with \"%1\"").arg(why);
                ++result.refused;
                continue;
            }
            struct stat info
            {
            };
            if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode))
                result.fault = QStringLiteral("opening %1 handed back no regular file").arg(attempt + 1);
            ::close(handle);
            ++result.opened;
        }
        opening = false;
    });
    const bool ended = GYTest::waitFor([&] { return !opening; }, 60000);
    while (opening) {
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        QThread::msleep(10);
    }
    opener.join();
    stop = true;
    QVERIFY2(ended, "an opening waited for the FIFO's writer");
    QVERIFY2(renameErrno == 0, std::strerror(renameErrno));
    QVERIFY2(result.fault.isEmpty(), qPrintable(result.fault));
    // both stood for the name while it was opened
    QVERIFY2(result.opened > 0 && result.refused > 0 && renames > 0,
             qPrintable(QStringLiteral("%1 opened, %2 refused, %3 renames").arg(result.opened).arg(result.refused).arg(renames.load())));
}

GY_TEST_MAIN(TestLoadHelpers)

#include "tst_gyc_loadhelpers.moc"
