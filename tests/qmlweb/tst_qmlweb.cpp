// Runs the Qt Quick tests of this folder (tst_*.qml): the e-book reader.
// They need the web engine, which must be set up before the application
// object exists, so they have a runner of their own.
#include "gytesthelper.h"

#include "files/gyc_providersvg.h"
#include "gyc_startup.h"
#include "other/gyc_detachedwork.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>
#include <QtQuickTest>

using GYTest::ArchiveEntry;

namespace {

// A chapter far taller than the view, with an anchor "frag" half-way down,
// the given content at its top and a script in its head when one is given.
QByteArray chapter(const QString &title, const QString &top, const QString &script = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>%1</title>%3</head>"
                          "<body style=\"margin:0\">%2"
                          "<div style=\"height:1500px\">%1</div><p id=\"frag\">anchor</p>"
                          "<div style=\"height:1500px\">end</div></body></html>\n")
        .arg(title, top, script.isEmpty() ? QString() : QStringLiteral("<script>%1</script>").arg(script))
        .toUtf8();
}

QList<ArchiveEntry> frame(const QByteArray &opf)
{
    return {{QStringLiteral("mimetype"), "application/epub+zip"},
            {QStringLiteral("META-INF/container.xml"), "<?xml version=\"1.0\"?><container version=\"1.0\"/>"},
            {QStringLiteral("OEBPS/content.opf"), opf}};
}

// The books of the tests, by name.
QVariantMap makeBooks(const QString &dir)
{
    QVariantMap books;
    const auto make = [&](const QString &name, const QList<ArchiveEntry> &entries) {
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".epub");
        GYTest::makeArchive(path, entries);
        books.insert(name, path);
    };
    // the first chapter links half-way into the second, whose name holds a
    // blank that the package writes as "%20"
    const QString link = QStringLiteral("<a id=\"link\" href=\"two%20parts.xhtml#frag\" "
                                        "style=\"display:block;height:300px;background:#8080ff\">to part two</a>");
    const QList<ArchiveEntry> chapters = {
        {QStringLiteral("OEBPS/one.xhtml"), chapter(QStringLiteral("one"), link)},
        {QStringLiteral("OEBPS/two parts.xhtml"), chapter(QStringLiteral("two"), {})},
        {QStringLiteral("OEBPS/three.xhtml"), chapter(QStringLiteral("three"), {})}};
    const QStringList items = {QStringLiteral("c1=one.xhtml"), QStringLiteral("c2=two%20parts.xhtml"),
                               QStringLiteral("c3=three.xhtml")};
    const QStringList spine = {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};

    make(QStringLiteral("covered"),
         frame(GYTest::epubPackageDocument(QStringLiteral("A Covered Book"), QStringList{QStringLiteral("img=images/cover.jpg")} + items,
                               spine, QStringLiteral("<meta name=\"cover\" content=\"img\"/>")))
             + QList<ArchiveEntry>{{QStringLiteral("OEBPS/images/cover.jpg"),
                                    GYTest::imageBytes(QSize(60, 90), Qt::darkRed, "JPEG")}}
             + chapters);
    // a cover larger than any screen of the tests
    const auto coverBook = [&](const QString &name, const QString &title, const QByteArray &cover) {
        make(name, frame(GYTest::epubPackageDocument(title, QStringList{QStringLiteral("img=images/cover.jpg")} + items,
                                                     spine, QStringLiteral("<meta name=\"cover\" content=\"img\"/>")))
                       + QList<ArchiveEntry>{{QStringLiteral("OEBPS/images/cover.jpg"), cover}} + chapters);
    };
    coverBook(QStringLiteral("largecover"), QStringLiteral("A Large Cover"),
              GYTest::imageBytes(QSize(4000, 3000), Qt::darkRed, "JPEG"));
    // a bitmap (named as a JPEG) whose palette is shorter than its bits can
    // name, its count not given: red over blue
    coverBook(QStringLiteral("bitmapcover"), QStringLiteral("A Bitmap Cover"), GYTest::redOverBlueBitmap());
    make(QStringLiteral("plain"), frame(GYTest::epubPackageDocument(QStringLiteral("A Plain Book"), items, spine)) + chapters);
    make(QStringLiteral("scripted"),
         frame(GYTest::epubPackageDocument(QStringLiteral("Scripted"), {QStringLiteral("c1=s.xhtml")}, {QStringLiteral("c1")}))
             + QList<ArchiveEntry>{{QStringLiteral("OEBPS/s.xhtml"),
                                    chapter(QStringLiteral("quiet"), {}, QStringLiteral("document.title = 'script ran';"))}});
    make(QStringLiteral("empty"), frame(GYTest::epubPackageDocument(QStringLiteral("Nothing Inside"), {}, {})));
    // ids that are the files' names, and a guide that lists every file
    const QStringList named = {QStringLiteral("one.xhtml"), QStringLiteral("three.xhtml")};
    make(QStringLiteral("guided"),
         frame(GYTest::epubPackageDocument(QStringLiteral("A Guided Book"),
                                           {QStringLiteral("one.xhtml=one.xhtml"), QStringLiteral("three.xhtml=three.xhtml")},
                                           named, {}, named))
             + chapters);

    const QString garbage = dir + QStringLiteral("/not a zip.epub");
    GYTest::writeFile(garbage, QByteArray("This is no archive at all.\n").repeated(20));
    books.insert(QStringLiteral("notzip"), garbage);
    return books;
}

} // namespace

// The work beside the interface, for the tests that show that an answer
// does not come; reachable from QML as "gyDetachedWork".
class DetachedWorkProbe : public QObject
{
    Q_OBJECT

public:
    // The threads of GYCDetachedWork that have not ended: a thread that
    // has ended has posted its answer.
    Q_INVOKABLE int stillRunning() const { return GYCDetachedWork::stillRunning(); }
    // Calls back after the events posted to this thread before, the
    // answers of detached work among them.
    Q_INVOKABLE void afterPosted(const QJSValue &callback)
    {
        QMetaObject::invokeMethod(this, [callback]() { callback.call(); }, Qt::QueuedConnection);
    }
};

class Setup : public GYTest::QuickTestSetup
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        if (m_books.isEmpty())
            m_books = makeBooks(m_environment.root());
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->addImageProvider(QStringLiteral("svg"), new GYCProviderSVG);
        // what the interface may read, as the program has it
        GYCStartup::restrictToLocalContent(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("gyBooks"), m_books);
        engine->rootContext()->setContextProperty(QStringLiteral("gyDetachedWork"), &m_detachedWork);
    }

private:
    QVariantMap m_books;
    DetachedWorkProbe m_detachedWork;
};

int main(int argc, char **argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return GYTest::runQuickTests(argc, argv, "glimmora_qmlweb", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_qmlweb.moc"
