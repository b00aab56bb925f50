// Local web pages read the files beside them and nothing else: the rule
// on its own, and a real page in a web view with the interceptor in place.
#include "gytesthelper.h"

#include "other/gyc_localfileinterceptor.h"
#include "other/gyc_webviews.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsimages.h"

#include <QFile>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

using RT = QWebEngineUrlRequestInfo::ResourceType;

// Checks GYCLocalFileInterceptor::allows table by table, GYCWebViews::startProblem with
// environment variables changed for one call each, and a real page loaded before and after
// GYCWebViews::prepare. All slots share the tree under m_dir that initTestCase builds. Qt Test
// runs the slots in the order they are declared, so realPage, which installs the interceptor for
// good, comes last.
class TstGYCLocalFileInterceptor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Joins rel to the temporary folder as text and nothing more, so a rel holding "..", "%" or a
    // space stays as written until a row turns it into an address.
    QString at(const QString &rel) const { return m_dir.path() + QLatin1Char('/') + rel; }

    // Loads the page in a web view of the default profile and returns the
    // title its script sets when it has tried every read.
    QString titleOfPage(const QString &page)
    {
        // A fresh engine for each load. The view is declared after it, so the unique_ptr destroys
        // the view before the engine goes.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // No base address is given. If the component fails, its errors are logged and the empty
        // title returned makes the caller's check fail.
        component.setData("import QtQuick\nimport QtWebEngine\n"
                          "WebEngineView { width: 300; height: 200 }",
                          QUrl());
        std::unique_ptr<QObject> view(component.create());
        if (!view) {
            qWarning() << component.errors();
            return {};
        }
        // The page is set after the view exists, as a file address built from the local path.
        view->setProperty("url", QUrl::fromLocalFile(page));
        // Polls for up to 30000 ms for a title starting with "done", which the page's script sets
        // only after its last read.
        const bool done = GYTest::waitFor([&] { return view->property("title").toString().startsWith("done"); },
                                          30000);
        const QString title = view->property("title").toString();
        // On a timeout the partial title, such as "loading", is kept after the prefix, so a failed
        // comparison shows how far the page got.
        return done ? title : QStringLiteral("timed out: ") + title;
    }

private slots:
    void initTestCase()
    {
        // If the temporary folder could not be made, the test stops here before any file is
        // written.
        QVERIFY(m_dir.isValid());
        // page/ holds the page and its own files; the rest lies beside it
        QDir().mkpath(at("page/sub"));
        QDir().mkpath(at("other"));
        // Two images of the same size, one inside page/ and one outside, so the "own image" and
        // "image outside" rows differ only in where the file lies.
        GYTest::makeImage(at("page/own.png"), QSize(16, 12), "png");
        GYTest::makeImage(at("other/foreign.png"), QSize(16, 12), "png");
        GYTest::writeFile(at("page/own.txt"), "own words");
        GYTest::writeFile(at("page/sub/deeper.txt"), "deeper words");
        // The "percent-encoded name" row asks for this file as "100%25%20sure.txt" and expects it
        // allowed, so the rule must find it under its decoded name.
        GYTest::writeFile(at("page/100% sure.txt"), "percent words");
        GYTest::writeFile(at("secret.txt"), "secret words");
        GYTest::writeFile(at("other/secret.txt"), "other secret words");
        // The path of "page-not" starts with the text of the page folder's path, so a bare
        // string-prefix test against "…/page" would let "page-not/secret.txt" through; that row
        // expects a refusal.
        QDir().mkpath(at("page-not"));
        GYTest::writeFile(at("page-not/secret.txt"), "neighbour words");
        // The page that every rule row names. Its folder, page/, together with what lies below it,
        // is what counts as the page's own.
        GYTest::writeFile(at("page/index.html"), "<p>page</p>");
        // Three links: a file inside pointing out, a folder inside pointing out, and a file
        // outside pointing in. Their rows expect refused, refused and allowed, so what decides is
        // where the link leads, not where it lies.
        QVERIFY(QFile::link(at("secret.txt"), at("page/link-to-secret.txt")));
        QVERIFY(QFile::link(at("other"), at("page/link-to-other")));
        QVERIFY(QFile::link(at("page/own.txt"), at("other/link-to-own.txt")));

        // The e-book folder must lie under the cache folder. The cover written below it is not a
        // real image, yet its row expects it allowed, so the rule looks at the path and not at the
        // content.
        const QString epub = GYCScriptsImages::epubFolder();
        QVERIFY(!epub.isEmpty());
        QVERIFY(epub.startsWith(GYCConfigFiles::get().getCacheDir()));
        QDir().mkpath(epub + QStringLiteral("/OEBPS/images"));
        GYTest::writeFile(epub + QStringLiteral("/OEBPS/images/cover.jpg"), "not really a picture");
    }

    void rule_data()
    {
        // The resource type is stored as an int and turned back into RT in the test slots.
        QTest::addColumn<QUrl>("request");
        QTest::addColumn<QUrl>("page");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("allowed");

        const QUrl page = QUrl::fromLocalFile(at("page/index.html"));
        // file goes through fromLocalFile, which encodes a "%" as "%25". raw hands the text to
        // QUrl's parser instead, so escapes written in rel, such as %2e or %2f, are read as
        // escapes.
        const auto file = [this](const QString &rel) { return QUrl::fromLocalFile(at(rel)); };
        const auto raw = [this](const QString &rel) { return QUrl(QStringLiteral("file://") + at(rel)); };
        const QString epub = GYCScriptsImages::epubFolder();

        // The four kinds a page loads in order to show itself are allowed from its own folder.
        QTest::newRow("own image") << file("page/own.png") << page << int(RT::ResourceTypeImage) << true;
        QTest::newRow("own style sheet") << file("page/own.txt") << page << int(RT::ResourceTypeStylesheet) << true;
        QTest::newRow("own script") << file("page/own.txt") << page << int(RT::ResourceTypeScript) << true;
        QTest::newRow("own font") << file("page/own.txt") << page << int(RT::ResourceTypeFontResource) << true;
        // a script's own reads get no file's content, the page's own neither
        QTest::newRow("own file by script") << file("page/own.txt") << page << int(RT::ResourceTypeXhr) << false;
        // Even a file below the page's folder is refused to a script's request.
        QTest::newRow("file below by script") << file("page/sub/deeper.txt") << page << int(RT::ResourceTypeXhr) << false;
        QTest::newRow("own file in a frame") << file("page/own.txt") << page << int(RT::ResourceTypeSubFrame) << false;
        QTest::newRow("own file as an object") << file("page/own.txt") << page << int(RT::ResourceTypeObject) << false;
        QTest::newRow("own file, other kind") << file("page/own.txt") << page << int(RT::ResourceTypeSubResource) << false;
        // A file in a sub folder counts as the page's own.
        QTest::newRow("sub folder") << file("page/sub/deeper.txt") << page << int(RT::ResourceTypeImage) << true;
        QTest::newRow("percent-encoded name") << raw("page/100%25%20sure.txt") << page << int(RT::ResourceTypeImage)
                                              << true;
        QTest::newRow("file outside") << file("secret.txt") << page << int(RT::ResourceTypeImage) << false;
        QTest::newRow("image outside") << file("other/foreign.png") << page << int(RT::ResourceTypeImage) << false;
        // A file far outside the temporary folder.
        QTest::newRow("system file") << QUrl(QStringLiteral("file:///etc/passwd")) << page
                                     << int(RT::ResourceTypeImage) << false;
        // A literal ".." leaves page/ for the secret one level up and must not count as the page's
        // own.
        QTest::newRow("dot dot") << QUrl(QStringLiteral("file://") + at("page") + QStringLiteral("/../secret.txt"))
                                 << page << int(RT::ResourceTypeImage) << false;
        // "%2e%2e" and "..%2f" are the same climb written as escapes. Both rows expect a refusal.
        QTest::newRow("encoded dot dot") << raw("page/%2e%2e/secret.txt") << page << int(RT::ResourceTypeImage) << false;
        QTest::newRow("encoded slash") << raw("page/..%2fsecret.txt") << page << int(RT::ResourceTypeImage) << false;
        QTest::newRow("symlink to a file outside") << file("page/link-to-secret.txt") << page
                                                   << int(RT::ResourceTypeImage) << false;
        // The path goes through a linked folder whose target lies outside page/.
        QTest::newRow("symlink to a folder outside") << file("page/link-to-other/secret.txt") << page
                                                     << int(RT::ResourceTypeImage) << false;
        // The link lies outside page/, but it leads to own.txt, so the request is allowed.
        QTest::newRow("link outside to own file") << file("other/link-to-own.txt") << page
                                                  << int(RT::ResourceTypeImage) << true;
        QTest::newRow("folder named like the page's") << file("page-not/secret.txt") << page
                                                      << int(RT::ResourceTypeImage) << false;
        // A path that does not exist is refused, even though it lies in page/.
        QTest::newRow("missing file") << file("page/missing.txt") << page << int(RT::ResourceTypeImage) << false;
        // A frame is refused, but the page's own navigation is allowed even to secret.txt. Only
        // ResourceTypeMainFrame is let through for a file outside the folder.
        QTest::newRow("frame outside") << file("secret.txt") << page << int(RT::ResourceTypeSubFrame) << false;
        QTest::newRow("navigation of the page") << file("secret.txt") << page << int(RT::ResourceTypeMainFrame)
                                                << true;
        // A file address with a host is refused, even though its path is the page's own file.
        QTest::newRow("remote host") << QUrl(QStringLiteral("file://server") + at("page/own.txt")) << page
                                     << int(RT::ResourceTypeImage) << false;
        // Local files are refused to a page that is itself a web address.
        QTest::newRow("web page asks for a file") << file("page/own.txt")
                                                  << QUrl(QStringLiteral("https://example.org/"))
                                                  << int(RT::ResourceTypeImage) << false;
        // (see otherAddresses)
        QTest::newRow("web address") << QUrl(QStringLiteral("https://example.org/a.png")) << page
                                     << int(RT::ResourceTypeImage) << false;
        // Allowed because it lies in the e-book folder passed as the fourth argument, although it
        // is outside page/.
        QTest::newRow("e-book file") << QUrl::fromLocalFile(epub + QStringLiteral("/OEBPS/images/cover.jpg")) << page
                                     << int(RT::ResourceTypeImage) << true;
        // Three ".." steps climb out of the e-book folder, and the row is refused, so ".." counts
        // there as well.
        QTest::newRow("out of the e-book folder")
            << QUrl::fromLocalFile(epub + QStringLiteral("/../../../secret.txt")) << page
            << int(RT::ResourceTypeImage) << false;
    }

    void rule()
    {
        QFETCH(QUrl, request);
        QFETCH(QUrl, page);
        QFETCH(int, type);
        QFETCH(bool, allowed);
        // The four-argument form, with no initiator; otherAddresses passes one as a fifth
        // argument.
        QCOMPARE(GYCLocalFileInterceptor::allows(request, page, RT(type), GYCScriptsImages::epubFolder()),
                 allowed);
    }

    // A local page, or a document in it, reaches no address but its files
    // and its own data and blobs, by whatever kind of request; web pages
    // and what the program opens in the view are left alone.
    void otherAddresses_data()
    {
        QTest::addColumn<QUrl>("request");
        QTest::addColumn<QUrl>("page");
        QTest::addColumn<int>("type");
        QTest::addColumn<QUrl>("initiator"); // the document that asks, empty for the program
        QTest::addColumn<bool>("allowed");

        const QUrl page = QUrl::fromLocalFile(at("page/index.html"));
        const QUrl web(QStringLiteral("https://example.org/"));
        const QUrl webImage(QStringLiteral("https://example.org/a.png"));
        // A local page's web image is refused whether the page or nobody is the initiator. An
        // empty initiator frees only the main-frame navigation further down.
        QTest::newRow("web image") << webImage << page << int(RT::ResourceTypeImage) << page << false;
        QTest::newRow("web image, no initiator") << webImage << page << int(RT::ResourceTypeImage) << QUrl() << false;
        QTest::newRow("web address by script") << webImage << page << int(RT::ResourceTypeXhr) << page << false;
        // A WebSocket is refused even to the loopback address.
        QTest::newRow("WebSocket") << QUrl(QStringLiteral("ws://127.0.0.1:9/")) << page
                                   << int(RT::ResourceTypeWebSocket) << page << false;
        QTest::newRow("secure WebSocket") << QUrl(QStringLiteral("wss://example.org/")) << page
                                          << int(RT::ResourceTypeWebSocket) << page << false;
        // An upper-case scheme is refused as well.
        QTest::newRow("WebSocket, upper-case scheme") << QUrl(QStringLiteral("WS://example.org/")) << page
                                                      << int(RT::ResourceTypeWebSocket) << page << false;
        QTest::newRow("ftp address") << QUrl(QStringLiteral("ftp://example.org/a")) << page
                                     << int(RT::ResourceTypeSubResource) << page << false;
        QTest::newRow("web frame") << web << page << int(RT::ResourceTypeSubFrame) << page << false;
        QTest::newRow("beacon") << web << page << int(RT::ResourceTypePing) << page << false;
        // The program's own qrc resources are refused to a local page.
        QTest::newRow("program's resources") << QUrl(QStringLiteral("qrc:/qt/qml/x.png")) << page
                                             << int(RT::ResourceTypeImage) << page << false;
        // Data and blob addresses are the only other addresses a local page may reach.
        QTest::newRow("data address") << QUrl(QStringLiteral("data:image/png;base64,AAAA")) << page
                                      << int(RT::ResourceTypeImage) << page << true;
        QTest::newRow("blob address") << QUrl(QStringLiteral("blob:file:///0b6c3a1e")) << page
                                      << int(RT::ResourceTypeWorker) << page << true;
        // The same web navigation is refused when the local page starts it and allowed when the
        // program does (empty initiator).
        QTest::newRow("web navigation by the page") << web << web << int(RT::ResourceTypeMainFrame) << page << false;
        QTest::newRow("web navigation by the program") << web << web << int(RT::ResourceTypeMainFrame) << QUrl()
                                                       << true;
        // Requests of a page that is itself a web address are left alone.
        QTest::newRow("web page's image") << webImage << web << int(RT::ResourceTypeImage) << web << true;
        QTest::newRow("web page's WebSocket") << QUrl(QStringLiteral("wss://example.org/live")) << web
                                              << int(RT::ResourceTypeWebSocket) << web << true;
    }

    void otherAddresses()
    {
        QFETCH(QUrl, request);
        QFETCH(QUrl, page);
        QFETCH(int, type);
        QFETCH(QUrl, initiator);
        QFETCH(bool, allowed);
        QCOMPARE(GYCLocalFileInterceptor::allows(request, page, RT(type), GYCScriptsImages::epubFolder(), initiator),
                 allowed);
    }

    // A page that shows its own image and style sheet, and whose script
    // tries to read files beside and below it: it tells in its title what
    // it could do.
    // The engine's own files, looked for where the engine looks: a variable
    // set names the only place; unset, the installed Qt's are found.
    void startProblem_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("starts");
        // The places where the installed Qt keeps the helper program and the resources, built from
        // QLibraryInfo.
        const QString helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
        const QString resources = QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources");
        // An empty variable name leaves the environment untouched.
        QTest::newRow("installed") << QByteArray() << QString() << true;
        QTest::newRow("helper named") << QByteArray("QTWEBENGINEPROCESS_PATH") << helper << true;
        // Named under a folder that is never created.
        QTest::newRow("helper missing") << QByteArray("QTWEBENGINEPROCESS_PATH") << at("nowhere/QtWebEngineProcess") << false;
        QTest::newRow("resources named") << QByteArray("QTWEBENGINE_RESOURCES_PATH") << resources << true;
        // page/ exists but holds no engine resources, and the row expects a problem, so more is
        // checked than the folder's existence.
        QTest::newRow("resources missing") << QByteArray("QTWEBENGINE_RESOURCES_PATH") << at("page") << false;
    }

    void startProblem()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, value);
        QFETCH(bool, starts);
        // The old value and whether it was set are saved apart, because a variable set to an empty
        // value is not the same as an unset one.
        const QByteArray before = variable.isEmpty() ? QByteArray() : qgetenv(variable.constData());
        const bool wasSet = !variable.isEmpty() && qEnvironmentVariableIsSet(variable.constData());
        if (!variable.isEmpty())
            qputenv(variable.constData(), value.toLocal8Bit());
        const QString problem = GYCWebViews::startProblem();
        // The variable is restored before any check, because a failing QCOMPARE returns from the
        // slot and would otherwise leave it changed for later rows and realPage.
        if (!variable.isEmpty()) {
            if (wasSet)
                qputenv(variable.constData(), before);
            else
                qunsetenv(variable.constData());
        }
        // An empty problem means the engine can start.
        QCOMPARE(problem.isEmpty(), starts);
        if (!starts)
            QVERIFY2(problem.startsWith(QStringLiteral("The web engine cannot start")), qPrintable(problem));
    }

    void realPage()
    {
        // The secrets are written only now, after the rule rows have run. The "missing file" row
        // names missing.txt, so it is not affected.
        GYTest::writeFile(at("page/secret.txt"), "secret beside the page");
        GYTest::writeFile(at("page/sub/secret.txt"), "secret below the page");
        GYTest::writeFile(at("page/style.css"), "#box { width: 123px; }");
        // The title lists, in order: the own image, the foreign image, the style sheet's width,
        // three XHR reads (beside, below, one folder up) and two fetches (beside, below).
        GYTest::writeFile(at("page/reads.html"), R"(<!DOCTYPE html>
<html><head><title>loading</title><link rel="stylesheet" href="style.css"></head><body>
<div id="box"></div><img id="own" src="own.png"><img id="foreign" src="../other/foreign.png">
<script>
function xhr(u) {
  return new Promise(function (done) {
    var x = new XMLHttpRequest();
    x.onload = function () { done(x.responseText.length > 0 ? 'read' : 'empty'); };
    x.onerror = function () { done('blocked'); };
    try { x.open('GET', u); x.send(); } catch (e) { done('blocked'); }
  });
}
function fetched(u) {
  return fetch(u).then(function (r) { return r.text(); })
                 .then(function (t) { return t.length > 0 ? 'read' : 'empty'; }, function () { return 'blocked'; });
}
window.addEventListener('load', async function () {
  var r = [];
  r.push(document.getElementById('own').naturalWidth > 0 ? 'img' : 'noimg');
  r.push(document.getElementById('foreign').naturalWidth > 0 ? 'img' : 'noimg');
  r.push(getComputedStyle(document.getElementById('box')).width === '123px' ? 'css' : 'nocss');
  r.push(await xhr('secret.txt'));
  r.push(await xhr('sub/secret.txt'));
  r.push(await xhr('../secret.txt'));
  r.push(await fetched('secret.txt'));
  r.push(await fetched('sub/secret.txt'));
  document.title = 'done ' + r.join(' ');
});
</script></body></html>)");

        // the engine's defaults let the page's script read files: without
        // the interceptor they come through
        const QString open = titleOfPage(at("page/reads.html"));
        // Checked only as a prefix, so the two fetch results are not compared in this first load.
        QVERIFY2(open.startsWith(QStringLiteral("done img img css read read read")), qPrintable(open));

        // installed the way the program does it with its first web view
        QVERIFY(GYCWebViews::prepare());
        // Same default profile, now with the interceptor. The own image and the style sheet still
        // load, while the foreign image and all five reads are stopped. prepare is never undone.
        QCOMPARE(titleOfPage(at("page/reads.html")),
                 QStringLiteral("done img noimg css blocked blocked blocked blocked blocked"));
    }
};

GY_TEST_MAIN(TstGYCLocalFileInterceptor)

#include "tst_gyc_localfileinterceptor.moc"
