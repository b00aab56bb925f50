// The main window as the program builds it: start-up, later starts,
// hiding to the tray, window state and resizing to the content. Each test
// function runs in a process of its own, since the settings are read once.
#include "gyc_startup.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsother.h"

#include "gytesthelper.h"

#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

namespace {

const QByteArray kDefaultSettings = "[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n";

// The main window loaded as start-up loads it, with the given settings
// file and start-up message.
class MainWindow
{
public:
    explicit MainWindow(const QByteArray &settings = kDefaultSettings, const QString &startupMessage = QStringLiteral("-"))
    {
        QDir().mkpath(GYCConfigFiles::get().getConfigDir());
        // no settings at all: the very first start
        if (!settings.isNull())
            GYTest::writeSettings(settings);
        GYCScriptsOther::get().setStartupMessage(startupMessage);
        GYCStartup::prepareFolders();
        GYCStartup::prepareFormatDatabase();
        GYCStartup::prepareEngine(engine);
        GYCStartup::loadMainWindow(engine, engine, QUrl(QStringLiteral("qrc:/qt/qml/Glimmora/qml/GYMainWindow.qml")));
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        constants = singleton("GYCConstants");
        settingsObject = singleton("GYCSettings");
        notify = singleton("GYCNotify");
    }

    QObject *singleton(const char *name)
    {
        const int id = qmlTypeId("Glimmora", 1, 0, name);
        return id < 0 ? nullptr : engine.singletonInstance<QObject *>(id);
    }
    QQuickItem *item(const char *name) const { return window->findChild<QQuickItem *>(QLatin1String(name)); }
    QObject *tray() const
    {
        QObject *loader = window->findChild<QObject *>(QStringLiteral("trayicon"));
        return loader ? loader->property("item").value<QObject *>() : nullptr;
    }
    bool toprowLoaded() const { return item("toprow") && item("toprow")->height() == 40; }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QObject *constants = nullptr;
    QObject *settingsObject = nullptr;
    QObject *notify = nullptr;
};

QString percent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void laterStart(const QString &line)
{
    emit GYCScriptsOther::get().commandLineArgumentReceived(line);
}

// Drops text on the window as a file manager does.
void dropText(QQuickWindow *window, const QString &text)
{
    QMimeData mime;
    mime.setText(text);
    const QPoint pos(200, 200);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent dropped(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
}

// The German text of a source text, as the translation file has it.
QString germanOf(const QString &source)
{
    const QString ts = QString::fromUtf8(GYTest::readFile(QStringLiteral(GY_TESTS_SOURCE_DIR "/../lang/glimmora_de_DE.ts")));
    const QRegularExpression entry(QStringLiteral("<source>%1</source>\\s*<translation>([^<]*)</translation>")
                                       .arg(QRegularExpression::escape(source)));
    return entry.match(ts).captured(1);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpAndKeys();
    void title();
    void resizeToContent_data();
    void resizeToContent();
    void noResizeWhenMaximizedOrByHand();
    void launchedHidden();
    void launchedHiddenWithFile();
    void startUpWithArchiveMember();
    void laterStarts();
    void closeHidesToTrayOrQuits();
    void closesWhenLosingFocus();
    void maximizedByDefault();
    void welcomeAtFirstStartOnly();
    void drop_data();
    void drop();
    void keysPassTheViewer();
    void languageAtStart();
    void pathsAsUsersWriteThem_data();
    void pathsAsUsersWriteThem();
    void topBarTogglesMaximized();
    void topBarQuitsAtOnce();
    void topBarOpensExternally();
};

void TestMainWindow::startUpAndKeys()
{
    MainWindow mw;
    QVERIFY(mw.window);
    QVERIFY(mw.window->isVisible());
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("windowMainVisible").toBool(); }));
    QCOMPARE(mw.window->size(), QSize(500, 400));
    QCOMPARE(mw.window->color(), QColor::fromRgba(0xdd000000));
    QCOMPARE(mw.constants->property("mainwindowWidth").toInt(), 500);
    QCOMPARE(mw.constants->property("mainwindowHeight").toInt(), 400);
    // the start-up size does not come from the animation
    QVERIFY(mw.constants->property("mainwindowManuallyResized").toBool());
    QVERIFY(mw.item("clickhint")->isVisible());

    // the tray's logo is one of the built-in icons
    auto *icons = dynamic_cast<QQuickImageProvider *>(mw.engine.imageProvider(QStringLiteral("svg")));
    QVERIFY(icons);
    QSize logoSize;
    QVERIFY(!icons->requestImage(QStringLiteral(":/logo.svg"), &logoSize, QSize(32, 32)).isNull());
    QCOMPARE(logoSize, QSize(64, 64));

    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QCOMPARE(mw.item("image")->position(), QPointF(5, 45));
    QCOMPARE(mw.item("image")->size(), QSizeF(490, 350));
    QCOMPARE(mw.constants->property("imageAvailableSize").toSize(), QSize(490, 350));

    // every key press goes out through the one signal
    mw.window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(mw.window));
    QVERIFY(GYTest::waitFor([&] { return mw.item("focusitem")->hasActiveFocus(); }));
    QSignalSpy keys(mw.notify, SIGNAL(mainwindowKeyPress(int,int)));
    QTest::keyClick(mw.window, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(mw.window, Qt::Key_F1);
    // the Ctrl key itself is a key press too
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys.at(0).at(1).toInt(), int(Qt::Key_Control));
    QCOMPARE(keys.at(1), (QVariantList{int(Qt::ControlModifier), int(Qt::Key_E)}));
    QCOMPARE(keys.at(2), (QVariantList{int(Qt::NoModifier), int(Qt::Key_F1)}));

    // a control that took the focus gives it back
    mw.item("image")->forceActiveFocus();
    QVERIFY(!mw.item("focusitem")->hasActiveFocus());
    QMetaObject::invokeMethod(mw.notify, "resetFocus");
    QVERIFY(mw.item("focusitem")->hasActiveFocus());
}

void TestMainWindow::title()
{
    MainWindow mw;
    QCOMPARE(mw.window->title(), QStringLiteral("Glimmora"));

    struct Row { QString source, overrideTitle, suffix, expected; };
    const QList<Row> rows = {
        {QStringLiteral("/some/where/photo one.png"), {}, {}, QStringLiteral("photo one.png | Glimmora")},
        {QStringLiteral("/some/where/notes.md"), {}, QStringLiteral(" (processed)"), QStringLiteral("notes.md (processed) | Glimmora")},
        {QStringLiteral("/some/where/song.mp3"), QStringLiteral("A Song"), {}, QStringLiteral("A Song | Glimmora")},
        {QStringLiteral("https://example.org/a.png"), {}, {}, QStringLiteral("https://example.org/a.png | Glimmora")},
        {QString(), {}, {}, QStringLiteral("Glimmora")},
    };
    for (const Row &row : rows) {
        mw.constants->setProperty("currentSource", row.source);
        mw.constants->setProperty("mainwindowOverrideTitle", row.overrideTitle);
        mw.constants->setProperty("mainwindowOverrideTitleSuffix", row.suffix);
        QCOMPARE(mw.window->title(), row.expected);
        // the hint shows only while nothing is loaded
        QCOMPARE(mw.item("clickhint")->isVisible(), row.source.isEmpty());
    }
}

void TestMainWindow::resizeToContent_data()
{
    QTest::addColumn<QSize>("request");
    QTest::addColumn<bool>("autoHide");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wide photo") << QSize(1010, 510) << false << QSize(500, 292);
    QTest::newRow("tiny content grows") << QSize(20, 20) << false << QSize(400, 440);
    QTest::newRow("minimum height") << QSize(1010, 60) << false << QSize(500, 200);
    QTest::newRow("minimum width") << QSize(60, 1010) << false << QSize(300, 440);
    QTest::newRow("auto-hiding top bar") << QSize(20, 20) << true << QSize(400, 401);
}

void TestMainWindow::resizeToContent()
{
    QFETCH(QSize, request);
    QFETCH(bool, autoHide);
    QFETCH(QSize, expected);

    MainWindow mw;
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    mw.settingsObject->setProperty("topBarAutoHide", autoHide);
    mw.window->setPosition(200, 150);
    mw.constants->setProperty("mainwindowManuallyResized", false);
    const QPoint centre = mw.window->geometry().center();

    QMetaObject::invokeMethod(mw.notify, "updateWindowSize", Q_ARG(int, request.width()), Q_ARG(int, request.height()));
    QVERIFY(GYTest::waitFor([&] { return mw.window->size() == expected; }, 3000));
    QTest::qWait(300);
    QCOMPARE(mw.window->size(), expected);
    // it keeps its centre, and its own animation is no resize by hand
    QVERIFY(qAbs(mw.window->geometry().center().x() - centre.x()) <= 2);
    QVERIFY(qAbs(mw.window->geometry().center().y() - centre.y()) <= 2);
    QVERIFY(!mw.constants->property("mainwindowManuallyResized").toBool());
    QCOMPARE(mw.constants->property("mainwindowWidth").toInt(), expected.width());
    QCOMPARE(mw.constants->property("mainwindowHeight").toInt(), expected.height());
}

void TestMainWindow::noResizeWhenMaximizedOrByHand()
{
    MainWindow mw;
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    const auto request = [&] {
        QMetaObject::invokeMethod(mw.notify, "updateWindowSize", Q_ARG(int, 20), Q_ARG(int, 20));
        QTest::qWait(400);
    };

    // the start-up size counts as set by hand
    request();
    QCOMPARE(mw.window->size(), QSize(500, 400));

    mw.window->resize(600, 450);
    mw.constants->setProperty("mainwindowManuallyResized", false);
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleMaximized");
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowIsMaximized").toBool(); }));
    const QSize maximized = mw.window->size();
    mw.constants->setProperty("mainwindowManuallyResized", false);
    request();
    QCOMPARE(mw.window->size(), maximized);

    QMetaObject::invokeMethod(mw.notify, "mainwindowShowFullscreen");
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowIsFullscreen").toBool(); }));
    QVERIFY(!mw.constants->property("mainwindowIsMaximized").toBool());
    mw.constants->setProperty("mainwindowManuallyResized", false);
    const QSize fullscreen = mw.window->size();
    request();
    QCOMPARE(mw.window->size(), fullscreen);

    // restoring counts as a resize by hand
    QMetaObject::invokeMethod(mw.notify, "mainwindowShowNormal");
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Windowed; }));
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowManuallyResized").toBool(); }));
    const QSize normal = mw.window->size();
    request();
    QCOMPARE(mw.window->size(), normal);

    // the setting switches the rule off
    mw.settingsObject->setProperty("maximizeImageSizeAndAdjustWindow", false);
    mw.constants->setProperty("mainwindowManuallyResized", false);
    request();
    QCOMPARE(mw.window->size(), normal);
}

void TestMainWindow::launchedHidden()
{
    MainWindow mw(kDefaultSettings + "launchHiddenToSystemTray=true\n");
    QVERIFY(mw.window);
    QVERIFY(!mw.window->isVisible());
    QVERIFY(!mw.constants->property("windowMainVisible").toBool());
    QVERIFY(!mw.settingsObject->property("notifyNextLaunchHiddenToSystemTray").toBool());
    const QStringList notice{QStringLiteral("Glimmora launched"),
                             QStringLiteral("Glimmora has been launched and hidden to the system tray.")};
    QCOMPARE(mw.constants->property("trayiconShowNotificationWhenReady").toStringList(), notice);
    // the tray shows it once it exists, for 5 seconds
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));
    QCOMPARE(mw.tray()->property("lastNotice").toList(), (QVariantList{notice.at(0), notice.at(1), 5000}));
    QTest::qWait(300);
    QVERIFY(!mw.window->isVisible());
}

void TestMainWindow::launchedHiddenWithFile()
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("a photo #1.png"));
    GYTest::makeImage(photo);

    MainWindow mw(kDefaultSettings + "launchHiddenToSystemTray=true\n", percent(photo));
    QVERIFY(!mw.window->isVisible());
    QCOMPARE(mw.constants->property("currentSource").toString(), photo);
    QCOMPARE(mw.constants->property("currentType").toString(), QStringLiteral("img"));
    QVERIFY(mw.settingsObject->property("notifyNextLaunchHiddenToSystemTray").toBool());
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));
    QTest::qWait(200);
    QVERIFY(mw.tray()->property("lastNotice").toList().isEmpty());
}

void TestMainWindow::startUpWithArchiveMember()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("comic.zip"));
    GYTest::makeArchive(zip, {{QStringLiteral("p1.png"), QByteArray("x")}, {QStringLiteral("p2.png"), QByteArray("y")}});

    MainWindow mw(kDefaultSettings, percent(dir.path() + QStringLiteral("/./comic.zip:/:/:p2.png")));
    QCOMPARE(mw.constants->property("currentSource").toString(), QStringLiteral("p2.png::ARC::") + zip);
    QCOMPARE(mw.constants->property("currentType").toString(), QStringLiteral("arc"));
    QVERIFY(mw.window->isVisible());
}

void TestMainWindow::laterStarts()
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    GYTest::makeImage(photo);
    const QString zip = dir.filePath(QStringLiteral("comic.zip"));
    GYTest::makeArchive(zip, {{QStringLiteral("p1.png"), QByteArray("x")}, {QStringLiteral("a%1.png"), QByteArray("y")}});
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    GYTest::makePdf(pdf, 2);

    MainWindow mw;
    QSignalSpy loads(mw.notify, SIGNAL(loadNewFile(QString)));
    QSignalSpy menus(mw.notify, SIGNAL(closeAllMenus()));

    // hidden to the tray first: the viewer goes
    mw.window->close();
    QVERIFY(GYTest::waitFor([&] { return !mw.window->isVisible(); }));
    QCOMPARE(loads.size(), 1);
    QCOMPARE(loads.takeFirst().at(0).toString(), QString());
    QVERIFY(!mw.constants->property("windowMainVisible").toBool());

    struct Row { QString line; QString loaded; bool shown; };
    const QList<Row> rows = {
        // the empty line after an activation token changes nothing
        {QString(), QString(), false},
        // a missing file: a notice from the tray and nothing else
        {percent(dir.filePath(QStringLiteral("gone.png"))), QString(), false},
        {QStringLiteral("-"), QString(), true},
        {percent(pdf + QStringLiteral(":/:/:3")), QStringLiteral("3::PDF::") + pdf, true},
        {percent(dir.path() + QStringLiteral("//comic.zip:/:/:p1.png")), QStringLiteral("p1.png::ARC::") + zip, true},
        // a "%1" in a member's name is a name, not a place holder
        {percent(zip + QStringLiteral(":/:/:a%1.png")), QStringLiteral("a%1.png::ARC::") + zip, true},
        {percent(photo), photo, true},
        // only the part before the separator is tested
        {percent(photo + QStringLiteral(":/:/:7")), photo, true},
        {percent(dir.filePath(QStringLiteral("gone.png:/:/:1"))), QString(), false},
    };
    for (const Row &row : rows) {
        if (mw.window->isVisible()) {
            mw.window->close();
            QVERIFY(GYTest::waitFor([&] { return !mw.window->isVisible(); }));
        }
        loads.clear();
        menus.clear();
        laterStart(row.line);
        QVERIFY2(menus.size() >= 1, qPrintable(row.line));
        QCOMPARE(loads.size(), row.loaded.isEmpty() ? 0 : 1);
        if (!row.loaded.isEmpty())
            QCOMPARE(loads.at(0).at(0).toString(), row.loaded);
        QCOMPARE(mw.window->isVisible(), row.shown);
    }

    // a start without a file keeps the current one
    laterStart(percent(photo));
    QCOMPARE(mw.constants->property("currentSource").toString(), photo);
    laterStart(QStringLiteral("-"));
    QCOMPARE(mw.constants->property("currentSource").toString(), photo);
    QVERIFY(mw.window->isVisible());
}

void TestMainWindow::closeHidesToTrayOrQuits()
{
    MainWindow mw(kDefaultSettings + "hideToSystemTray=false\n");
    QVERIFY(mw.window->isVisible());
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));

    // the tray's toggle hides the window and from then on closing hides
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QVERIFY(!mw.window->isVisible());
    QVERIFY(mw.settingsObject->property("hideToSystemTray").toBool());
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QVERIFY(mw.window->isVisible());
    QVERIFY(mw.constants->property("windowMainVisible").toBool());

    // the temporary files go with every close
    const QString extracted = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive/p1.png");
    QDir().mkpath(QFileInfo(extracted).absolutePath());
    GYTest::writeFile(extracted, "x");
    QMetaObject::invokeMethod(mw.notify, "mainwindowClose");
    QVERIFY(!mw.window->isVisible());
    QVERIFY(!QFileInfo::exists(extracted));

    // without hiding to the tray a close ends the event loop
    mw.settingsObject->setProperty("hideToSystemTray", false);
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QVERIFY(mw.window->isVisible());
    bool quitRequested = false;
    QObject::connect(&mw.engine, &QQmlEngine::quit, [&] { quitRequested = true; });
    mw.window->close();
    QVERIFY(quitRequested);
}

void TestMainWindow::closesWhenLosingFocus()
{
    MainWindow mw(kDefaultSettings + "closeWhenLosingFocus=true\n");
    QVERIFY(mw.window->isVisible());
    QWindow other;
    other.resize(100, 100);
    other.show();
    const auto deactivate = [&] {
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!mw.window->isActive());
    };
    const auto activate = [&] {
        mw.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(mw.window));
    };

    // just shown: losing the focus is ignored for a second
    activate();
    deactivate();
    QVERIFY(mw.window->isVisible());

    // a listed secondary window keeps it open
    QTest::qWait(1100);
    activate();
    mw.constants->setProperty("windowSettingsVisible", true);
    deactivate();
    QVERIFY(mw.window->isVisible());
    mw.constants->setProperty("windowSettingsVisible", false);

    // the Welcome window does not
    activate();
    mw.constants->setProperty("windowWelcomeVisible", true);
    deactivate();
    QVERIFY(!mw.window->isVisible());
}

void TestMainWindow::maximizedByDefault()
{
    MainWindow mw(kDefaultSettings + "defaultWindowMaximized=true\n");
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Maximized; }));
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowIsMaximized").toBool(); }));

    // the top bar's double click toggles
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleMaximized");
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Windowed; }));
    QVERIFY(GYTest::waitFor([&] { return !mw.constants->property("mainwindowIsMaximized").toBool(); }));

    // a later start without a file shows a hidden window maximized again
    mw.window->close();
    QVERIFY(GYTest::waitFor([&] { return !mw.window->isVisible(); }));
    laterStart(QStringLiteral("-"));
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Maximized; }));
}

void TestMainWindow::welcomeAtFirstStartOnly()
{
    {
        MainWindow mw;
        QVERIFY(mw.window);
        QObject *loader = mw.window->findChild<QObject *>(QStringLiteral("welcomeloader"));
        QVERIFY(loader);
        QCOMPARE(loader->property("active").toBool(), false);
    }
    QFile::remove(GYCConfigFiles::get().getConfigDir() + QStringLiteral("/settings"));

    MainWindow first{QByteArray()};
    QVERIFY(first.window);
    QObject *loader = first.window->findChild<QObject *>(QStringLiteral("welcomeloader"));
    QVERIFY(loader && loader->property("active").toBool());
    auto *welcome = qobject_cast<QQuickWindow *>(loader->property("item").value<QObject *>());
    QVERIFY(welcome);
    QCOMPARE(welcome->title(), QStringLiteral("Welcome to Glimmora"));
    QCOMPARE(welcome->size(), QSize(500, 350));
    QVERIFY(GYTest::waitFor([&] { return welcome->isVisible(); }));
    QVERIFY(first.constants->property("windowWelcomeVisible").toBool());

    // Esc closes it; it stays for reuse
    QTest::keyClick(welcome, Qt::Key_Escape);
    QVERIFY(GYTest::waitFor([&] { return !welcome->isVisible(); }));
    QVERIFY(!first.constants->property("windowWelcomeVisible").toBool());
}

void TestMainWindow::keysPassTheViewer()
{
    MainWindow mw;
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    QVERIFY(GYTest::solidImage(QSize(200, 100), Qt::red).save(picture));
    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, picture));
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("imageStatus").toInt() == 1; }));

    mw.window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(mw.window));
    // a click on the picture leaves the keys with the main window
    QQuickItem *image = mw.item("image");
    const QPoint middle = image->mapToScene(QPointF(image->width() / 2, image->height() / 2)).toPoint();
    QVERIFY(GYTest::waitFor([&] { return mw.item("focusitem")->hasActiveFocus(); }));
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::qWait(100);
    QVERIFY(mw.item("focusitem")->hasActiveFocus());

    QSignalSpy keys(mw.notify, SIGNAL(mainwindowKeyPress(int,int)));
    QTest::keyClick(mw.window, Qt::Key_Escape);
    QTest::keyClick(mw.window, Qt::Key_Left, Qt::KeypadModifier);
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys.at(0), (QVariantList{int(Qt::NoModifier), int(Qt::Key_Escape)}));
    QCOMPARE(keys.at(1), (QVariantList{int(Qt::KeypadModifier), int(Qt::Key_Left)}));
}

void TestMainWindow::languageAtStart()
{
    const QString german = germanOf(QStringLiteral("Click to open file"));
    QVERIFY(!german.isEmpty());

    MainWindow mw(kDefaultSettings + "language=de_DE\n");
    QVERIFY(mw.window);
    // the window's own texts, made before the language was known, too
    QCOMPARE(mw.item("clickhint")->property("text").toString(), german);
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));
    // the top bar's buttons; the shortcut part is never translated
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QVERIFY(!germanOf(QStringLiteral("Open a file (Ctrl+O)")).isEmpty());
    QCOMPARE(mw.item("openbut")->property("tooltip").toString(), germanOf(QStringLiteral("Open a file (Ctrl+O)")));
    QCOMPARE(mw.item("openwithdefaultbut")->property("tooltip").toString(),
             germanOf(QStringLiteral("Open in external application")) + QStringLiteral(" (E)"));

    QMetaObject::invokeMethod(mw.singleton("GYCScriptsConfig"), "updateTranslation", Q_ARG(QString, QStringLiteral("en")));
    QCOMPARE(mw.item("clickhint")->property("text").toString(), QStringLiteral("Click to open file"));
}

void TestMainWindow::pathsAsUsersWriteThem_data()
{
    // the name on disk, and the file URL a file manager gives for it
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileUrlName");
    QTest::newRow("blank") << QStringLiteral("My File.png") << QStringLiteral("My%20File.png");
    QTest::newRow("percent") << QStringLiteral("100%.png") << QStringLiteral("100%25.png");
    QTest::newRow("percent, blank and hash") << QStringLiteral("100% #1.png") << QStringLiteral("100%25%20%231.png");
    QTest::newRow("literal %20") << QStringLiteral("a%20b.png") << QStringLiteral("a%2520b.png");
}

void TestMainWindow::pathsAsUsersWriteThem()
{
    QFETCH(QString, name);
    QFETCH(QString, fileUrlName);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(GYTest::solidImage(QSize(64, 32), Qt::green).save(path, "PNG"));

    // the picture itself is shown (the error icon is square) under its name
    const auto shows = [&](MainWindow &mw) {
        if (!GYTest::waitFor([&] {
                return mw.constants->property("imageStatus").toInt() == 1
                       && mw.constants->property("imagePaintedSize").toSize().width()
                              == 2 * mw.constants->property("imagePaintedSize").toSize().height();
            }, 10000))
            return false;
        return mw.constants->property("currentSource").toString() == path
               && mw.window->title() == name + QStringLiteral(" | Glimmora");
    };
    const auto unload = [&](MainWindow &mw) {
        QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, QString()));
        QCOMPARE(mw.constants->property("currentSource").toString(), QString());
    };

    // the message of the start itself, as the application object makes it
    MainWindow mw(kDefaultSettings, percent(path));
    QVERIFY2(shows(mw), qPrintable(mw.window->title()));

    // a later start
    unload(mw);
    laterStart(percent(path));
    QVERIFY2(shows(mw), qPrintable(mw.window->title()));

    // dropped from a file manager
    unload(mw);
    dropText(mw.window, QStringLiteral("file://") + dir.path() + QLatin1Char('/') + fileUrlName);
    QVERIFY2(shows(mw), qPrintable(mw.window->title()));
}

void TestMainWindow::drop_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("supported");
    QTest::newRow("picture") << QStringLiteral("photo.png") << true;
    QTest::newRow("missing file") << QStringLiteral("gone.png") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
}

void TestMainWindow::drop()
{
    QFETCH(QString, name);
    QFETCH(bool, supported);
    QTemporaryDir dir;
    GYTest::makeImage(dir.filePath(QStringLiteral("photo.png")));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QString path = dir.filePath(name);

    MainWindow mw;
    QSignalSpy notices(mw.notify, SIGNAL(trayiconShowNotification(QString,QString)));
    dropText(mw.window, QStringLiteral("file://") + path);

    if (supported) {
        QCOMPARE(mw.constants->property("currentSource").toString(), path);
        QCOMPARE(notices.size(), 0);
    } else {
        QCOMPARE(mw.constants->property("currentSource").toString(), QString());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0), (QVariantList{QStringLiteral("Content not supported"),
                                              QStringLiteral("The dropped file/content is currently not supported by Glimmora")}));
    }
}

// The bar's empty middle, in window coordinates.
const QPoint kBarMiddle(250, 20);

void TestMainWindow::topBarTogglesMaximized()
{
    MainWindow mw;
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QCOMPARE(mw.window->visibility(), QWindow::Windowed);
    QTest::mouseDClick(mw.window, Qt::LeftButton, Qt::NoModifier, kBarMiddle);
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Maximized; }, 5000));
    QVERIFY(mw.constants->property("mainwindowIsMaximized").toBool());
    QTest::mouseDClick(mw.window, Qt::LeftButton, Qt::NoModifier, kBarMiddle);
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Windowed; }, 5000));
    QVERIFY(!mw.constants->property("mainwindowIsMaximized").toBool());
}

void TestMainWindow::topBarQuitsAtOnce()
{
    // hiding to the tray would keep the program running after a close
    MainWindow mw(kDefaultSettings + "hideToSystemTray=true\n");
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QSignalSpy quits(&mw.engine, &QQmlEngine::quit);
    QQuickItem *exit = mw.item("exitbut");
    QVERIFY(exit && exit->isVisible());

    // the click ends the running event loop with code 0 (7 if it does not
    // within 5 s)
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier,
                          exit->mapToScene(QPointF(exit->width() / 2, exit->height() / 2)).toPoint());
    });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(7); });
    QCOMPARE(loop.exec(), 0);
    // no closing steps: neither hidden to the tray nor asked to quit
    QVERIFY(mw.window->isVisible());
    QCOMPARE(quits.size(), 0);
}

void TestMainWindow::topBarOpensExternally()
{
    // pictures go to a program that starts fine, web addresses to one that
    // does not exist
    MainWindow mw(kDefaultSettings + "hideToSystemTray=true\ncloseAfterDefaultApp=false\n"
                  "defaultAppImages=/bin/true\ndefaultAppUrl=/nonexistent/browser\n");
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QQuickItem *external = mw.item("openwithdefaultbut");
    QVERIFY(external);
    const QPoint centre = external->mapToScene(QPointF(19, 19)).toPoint();
    QSignalSpy notSet(mw.notify, SIGNAL(showExtNotSet()));
    QSignalSpy closes(mw.notify, SIGNAL(mainwindowClose()));

    // without a file the dimmed button does nothing
    QVERIFY(!external->property("active").toBool());
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(notSet.size() + closes.size(), 0);

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("shown.png"));
    QVERIFY(GYTest::solidImage(QSize(40, 30), Qt::red).save(picture));
    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, picture));
    QVERIFY(external->property("active").toBool());

    // handed over, the window stays
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(notSet.size() + closes.size(), 0);
    QVERIFY(mw.window->isVisible());

    // handed over and closed: hidden to the tray
    mw.settingsObject->setProperty("closeAfterDefaultApp", true);
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(closes.size(), 1);
    QCOMPARE(notSet.size(), 0);
    QVERIFY(!mw.window->isVisible());

    // an application that cannot start: the notice, and the window stays
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QVERIFY(mw.window->isVisible());
    mw.constants->setProperty("currentSource", QStringLiteral("https://example.org/page"));
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(notSet.size(), 1);
    QCOMPARE(closes.size(), 1);
    QVERIFY(mw.window->isVisible());
}

GY_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
