#include "singletons/gyc_cache.h"
#include "singletons/gyc_configfiles.h"

#include "gytesthelper.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>

namespace {

QString cacheFile()
{
    return GYCConfigFiles::get().getCacheDir() + QStringLiteral("/poscache");
}

} // namespace

class TestCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storeAndFind();
    void goldenFile();

private:
    QTemporaryDir m_dir;
};

void TestCache::initTestCase()
{
    QVERIFY(QDir().mkpath(GYCConfigFiles::get().getCacheDir()));
}

void TestCache::storeAndFind()
{
    const QString doc = m_dir.filePath(QStringLiteral("book.pdf"));
    GYTest::writeFile(doc, "%PDF-1.4\n");
    GYTest::setModified(doc, QDateTime::fromMSecsSinceEpoch(1600000000000));
    const QString link = m_dir.filePath(QStringLiteral("link.pdf"));
    QVERIFY(QFile::link(doc, link));

    {
        GYCCache cache;
        QCOMPARE(cache.getEntry(doc), QString());
        cache.setEntry(doc, QStringLiteral("12"));
        QCOMPARE(cache.getEntry(doc), QStringLiteral("12"));
        cache.setEntry(doc, QStringLiteral("13"));
        QCOMPARE(cache.getEntry(doc), QStringLiteral("13"));

        // another spelling of the same file is another key
        QCOMPARE(cache.getEntry(link), QString());
        QCOMPARE(cache.getEntry(m_dir.path() + QStringLiteral("/./book.pdf")), QString());

        // names of pages or members are no files: never stored
        const QString page = QStringLiteral("3::PDF::") + doc;
        cache.setEntry(page, QStringLiteral("x"));
        QCOMPARE(cache.getEntry(page), QString());
        QCOMPARE(cache.getEntry(m_dir.filePath(QStringLiteral("missing.pdf"))), QString());
    }

    // found again in the next run while the file is unchanged ...
    {
        GYCCache cache;
        QCOMPARE(cache.getEntry(doc), QStringLiteral("13"));
    }
    // ... and not after it changed
    GYTest::setModified(doc, QDateTime::fromMSecsSinceEpoch(1600000000001));
    {
        GYCCache cache;
        QCOMPARE(cache.getEntry(doc), QString());
        GYTest::setModified(doc, QDateTime::fromMSecsSinceEpoch(1600000000000));
        QCOMPARE(cache.getEntry(doc), QStringLiteral("13"));
    }
    QFile::remove(cacheFile());
}

void TestCache::goldenFile()
{
    // A fixed file name, passed relative to a fixed folder, and a fixed
    // modification time give the same key on every machine.
    QFile::remove(cacheFile());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    GYTest::writeFile(QStringLiteral("document.pdf"), "%PDF-1.4\n");
    GYTest::setModified(QStringLiteral("document.pdf"), QDateTime::fromMSecsSinceEpoch(1700000000000));
    {
        GYCCache cache;
        cache.setEntry(QStringLiteral("document.pdf"), QStringLiteral("7"));
    }
    QDir::setCurrent(previous);

    const QByteArray expected = GYTest::readFile(QStringLiteral(GY_TESTS_SOURCE_DIR "/singletons/data/poscache_golden.ini"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(GYTest::readFile(cacheFile()), expected);
}

GY_TEST_MAIN(TestCache)

#include "tst_gyc_cache.moc"
