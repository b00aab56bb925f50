#include "gyc_startup.h"

#include "gytesthelper.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace {

// The program, started in an isolated environment; ended when the object
// goes.
class Program
{
public:
    explicit Program(const QProcessEnvironment &env, const QStringList &args = {})
    {
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(GY_BINARY), args);
    }
    ~Program() { stop(); }

    QProcess &process() { return m_process; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

QByteArray builtDatabase()
{
    return GYTest::readFile(QStringLiteral(GY_BUILT_FORMATS_DB));
}

// The rows of a format database, as text, for comparing content (a first
// start reconciles the copy, which rewrites the file's header).
QStringList formatRows(const QString &path)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT * FROM imageformats ORDER BY uniqueid"), db);
            while (query.next()) {
                QStringList fields;
                for (int c = 0; c < query.record().count(); ++c)
                    fields << query.value(c).toString();
                rows << fields.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}

// Edits the JPEG row of a format database as a user might (a reconciliation
// puts it back); returns the edited row.
QString editJpegRow(const QString &db)
{
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        sql.setDatabaseName(db);
        if (sql.open())
            QSqlQuery(QStringLiteral("UPDATE imageformats SET description='edited', enabled=0 WHERE uniqueid=11485"), sql);
        sql.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    return formatRows(db).filter(QStringLiteral("11485")).value(0);
}

// A settings file that records this version: no upgrade at start.
void writeCurrentSettings(const GYTest::IsolatedEnvironment &env, const QByteArray &version = "5.0")
{
    env.writeSettings("[General]\nversion=" + version + "\n");
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void freshHome();
    void configFolderExistsWithoutCacheFolder();
    void formerDatabaseIsCopiedAndKept();
    void formerDatabaseThatIsAFolder();
    void existingDatabaseIsLeftAlone();
    void upgradeReconcilesDatabase_data();
    void upgradeReconcilesDatabase();
    void upgradeIsDoneOnce();
    void configFolderCannotBeCreated();
    void mainWindowLoads();
    void mainWindowThatFailsToCreate();
    void engineServesImages();
    void engineServesLibraryFormats();
};

void TestStartup::freshHome()
{
    GYTest::IsolatedEnvironment env;
    QDir(env.configHome()).removeRecursively();
    QDir(env.cacheHome()).removeRecursively();
    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");

    Program program(env.processEnvironment());
    QVERIFY(program.process().waitForStarted());
    QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(db); }));

    // It stays up until it is ended.
    QTest::qWait(1500);
    QCOMPARE(program.process().state(), QProcess::Running);
    program.stop();

    QVERIFY(QFileInfo(env.appConfigDir()).isDir());
    QVERIFY(QFileInfo(env.appCacheDir()).isDir());
    QCOMPARE(formatRows(db).size(), 167);
    QCOMPARE(formatRows(db), formatRows(QStringLiteral(GY_BUILT_FORMATS_DB)));
    QCOMPARE(GYTest::modeOf(db), mode_t(0644));
    QVERIFY(!QFileInfo::exists(env.appConfigDir() + QStringLiteral("/imageformats.db")));
}

void TestStartup::configFolderExistsWithoutCacheFolder()
{
    GYTest::IsolatedEnvironment env;
    QVERIFY(QDir().mkpath(env.appConfigDir()));
    QVERIFY(!QFileInfo::exists(env.appCacheDir()));

    Program program(env.processEnvironment());
    QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(env.appConfigDir() + "/fileformats.db"); }));
    // The cache folder is made sure of at every start, not only at the first.
    QVERIFY(GYTest::waitFor([&] { return QFileInfo(env.appCacheDir()).isDir(); }));
}

void TestStartup::formerDatabaseIsCopiedAndKept()
{
    GYTest::IsolatedEnvironment env;
    writeCurrentSettings(env);
    const QString former = env.appConfigDir() + QStringLiteral("/imageformats.db");
    const QByteArray formerContent = builtDatabase() + QByteArray("former user data");
    GYTest::writeFile(former, formerContent);
    QVERIFY(QFile::setPermissions(former, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");
    Program program(env.processEnvironment());
    QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(db) && program.process().state() == QProcess::Running; }));

    QCOMPARE(GYTest::readFile(db), formerContent);
    QCOMPARE(GYTest::readFile(former), formerContent);
    // A copy of the user's own file keeps the user's permissions.
    QCOMPARE(GYTest::modeOf(db), mode_t(0600));
}

void TestStartup::formerDatabaseThatIsAFolder()
{
    GYTest::IsolatedEnvironment env;
    writeCurrentSettings(env);
    const QString former = env.appConfigDir() + QStringLiteral("/imageformats.db");
    QVERIFY(QDir().mkpath(former));

    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");
    Program program(env.processEnvironment());
    QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(db); }));
    QTest::qWait(300);
    program.stop();

    QCOMPARE(formatRows(db), formatRows(QStringLiteral(GY_BUILT_FORMATS_DB)));
    QCOMPARE(GYTest::modeOf(db), mode_t(0644));
    QVERIFY(QFileInfo(former).isDir());

    const QStringList lines = GYTest::logLines(program.process().readAllStandardError());
    const QRegularExpression warning(GYTest::logLinePattern(
        'W', QStringLiteral("Unable to copy imageformats.db to fileformats.db. Attempting to create new database file")));
    QCOMPARE(lines.filter(warning).size(), 1);
}

void TestStartup::existingDatabaseIsLeftAlone()
{
    GYTest::IsolatedEnvironment env;
    writeCurrentSettings(env);
    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");
    const QByteArray mine = builtDatabase() + QByteArray("edited by the user");
    GYTest::writeFile(db, mine);
    GYTest::writeFile(env.appConfigDir() + QStringLiteral("/imageformats.db"), QByteArray("older"));

    Program program(env.processEnvironment());
    QVERIFY(GYTest::waitFor([&] { return QFileInfo(env.appCacheDir()).isDir(); }));
    QTest::qWait(500);
    QCOMPARE(program.process().state(), QProcess::Running);
    QCOMPARE(GYTest::readFile(db), mine);
}

void TestStartup::upgradeReconcilesDatabase_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("reconciled");
    QTest::newRow("older version") << QByteArray("4.2") << true;
    QTest::newRow("no version") << QByteArray("") << true;
    QTest::newRow("this version") << QByteArray("5.0") << false;
}

void TestStartup::upgradeReconcilesDatabase()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, reconciled);

    GYTest::IsolatedEnvironment env;
    writeCurrentSettings(env, version);
    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");
    QVERIFY(QFile::copy(QStringLiteral(GY_BUILT_FORMATS_DB), db));
    QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString edited = editJpegRow(db);
    QVERIFY(edited.contains(QStringLiteral("|edited|")));

    Program program(env.processEnvironment());
    const QString restored = QStringLiteral("|JPEG: Joint Photographic Experts Group JFIF format|img|0|");
    const auto jpeg = [&] { return formatRows(db).filter(QStringLiteral("11485")).value(0); };
    if (reconciled) {
        QVERIFY2(GYTest::waitFor([&] { return jpeg().contains(restored); }, 20000), qPrintable(jpeg()));
        QVERIFY(GYTest::waitFor([&] { return !QFileInfo::exists(env.appCacheDir() + QStringLiteral("/glimmora_tmp.db")); }));
    } else {
        QVERIFY(GYTest::waitFor([&] { return QFileInfo(env.appCacheDir()).isDir(); }));
        QTest::qWait(1000);
        QCOMPARE(jpeg(), edited);
    }
    QCOMPARE(program.process().state(), QProcess::Running);
}

void TestStartup::upgradeIsDoneOnce()
{
    GYTest::IsolatedEnvironment env;
    writeCurrentSettings(env, "4.2");
    const QString settings = env.appConfigDir() + QStringLiteral("/settings");
    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");
    {
        Program program(env.processEnvironment());
        // the new version is saved without any setting being changed
        QVERIFY2(GYTest::waitFor([&] { return GYTest::readFile(settings).contains("version=5.0"); }, 20000),
                 GYTest::readFile(settings).constData());
        QCOMPARE(program.process().state(), QProcess::Running);
    }

    const QString edited = editJpegRow(db);
    QVERIFY(edited.contains(QStringLiteral("|edited|")));
    // the main window reads its start-up message once the upgrade step is
    // long past
    Program again(env.processEnvironment(), {QStringLiteral("--debug")});
    QByteArray log;
    QVERIFY2(GYTest::waitFor([&] {
                 log += again.process().readAllStandardError();
                 return log.contains("args: msg =");
             }, 20000),
             log.right(2000).constData());
    QCOMPARE(again.process().state(), QProcess::Running);
    // no second reconciliation
    QCOMPARE(formatRows(db).filter(QStringLiteral("11485")).value(0), edited);
}

void TestStartup::configFolderCannotBeCreated()
{
    GYTest::IsolatedEnvironment env;
    QProcessEnvironment penv = env.processEnvironment();
    // A regular file where a folder is expected: mkpath fails even as root.
    penv.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/etc/passwd/x"));

    Program program(penv);
    QVERIFY(program.process().waitForFinished(30000));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 1);

    const QStringList lines = GYTest::logLines(program.process().readAllStandardError());
    QCOMPARE(lines.size(), 2);
    QVERIFY2(QRegularExpression(GYTest::logLinePattern('C', QStringLiteral("Error creating config directory!")))
                 .match(lines.at(0))
                 .hasMatch(),
             qPrintable(lines.at(0)));
    QVERIFY2(QRegularExpression(GYTest::logLinePattern('C', QStringLiteral("Unable to continue.")))
                 .match(lines.at(1))
                 .hasMatch(),
             qPrintable(lines.at(1)));
    QVERIFY(!QFileInfo::exists(env.appCacheDir()));
}

void TestStartup::mainWindowLoads()
{
    QQmlApplicationEngine engine;
    QObject context;
    QQuickWindow *window = nullptr;
    QTimer::singleShot(0, &context, [&] {
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QCoreApplication::exit(7);
    });
    const int result = GYCStartup::runMainWindow(engine, context,
                                                 QUrl(QStringLiteral("qrc:/qt/qml/Glimmora/qml/GYMainWindow.qml")));
    QCOMPARE(result, 7);
    QVERIFY(window);
    QCOMPARE(window->title(), QStringLiteral("Glimmora"));
    QVERIFY(window->isVisible());
    // Dark and slightly transparent.
    QVERIFY(window->color().alphaF() < 1.0);
    QVERIFY(window->color().lightnessF() < 0.3);
}

void TestStartup::mainWindowThatFailsToCreate()
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("Broken.qml"));
    GYTest::writeFile(broken, "import QtQuick\nimport Glimmora\nNoSuchTypeAnywhere {}\n");

    QQmlApplicationEngine engine;
    QObject context;
    // Only a safety net: the failure must end the loop long before this.
    QTimer::singleShot(20000, &context, [] { QCoreApplication::exit(99); });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("NoSuchTypeAnywhere")));
    const int result = GYCStartup::runMainWindow(engine, context, QUrl::fromLocalFile(broken));
    QCOMPARE(result, -1);
    QVERIFY(engine.rootObjects().isEmpty());
}

void TestStartup::engineServesImages()
{
    QTemporaryDir dir;
    const QImage picture = GYTest::solidImage(QSize(300, 200), Qt::red);
    QVERIFY(picture.save(dir.filePath(QStringLiteral("a.png"))));
    QVERIFY(picture.save(dir.filePath(QStringLiteral("a.jpg"))));
    GYTest::makePdf(dir.filePath(QStringLiteral("d.pdf")), 2);

    QQmlApplicationEngine engine;
    GYCStartup::prepareEngine(engine);
    auto *full = dynamic_cast<QQuickImageProvider *>(engine.imageProvider(QStringLiteral("full")));
    QVERIFY(full);
    QVERIFY(engine.imageProvider(QStringLiteral("svg")));

    const auto request = [&](const QString &name, const QSize &box) {
        QSize size;
        return full->requestImage(QString::fromLatin1(QUrl::toPercentEncoding(name)), &size, box).size();
    };
    QCOMPARE(request(dir.filePath(QStringLiteral("a.png")), QSize(150, 150)), QSize(150, 100));
    QCOMPARE(request(dir.filePath(QStringLiteral("a.jpg")), QSize(-1, -1)), QSize(300, 200));
    const QSize page = request(QStringLiteral("1::PDF::") + dir.filePath(QStringLiteral("d.pdf")), QSize(400, 400));
    QCOMPARE(page.height(), 400);
    QVERIFY(page.width() > 270 && page.width() < 290); // A4: 210 x 297
}

void TestStartup::engineServesLibraryFormats()
{
    QTemporaryDir dir;
    const QString dng = dir.filePath(QStringLiteral("photo.dng"));
    const QString ilbm = dir.filePath(QStringLiteral("picture.lbm"));
    const QString xcf = dir.filePath(QStringLiteral("drawing.xcf"));
    GYTest::makeDng(dng, {"--raw", "320x240", "--preview", "160x120"});
    GYTest::makeIlbm(ilbm, QSize(48, 30), Qt::red);
    GYTest::makeXcf(xcf, QSize(300, 200), Qt::blue);

    QQmlApplicationEngine engine;
    GYCStartup::prepareEngine(engine);
    auto *full = dynamic_cast<QQuickImageProvider *>(engine.imageProvider(QStringLiteral("full")));
    QVERIFY(full);

    struct Row
    {
        QString file;
        QSize request;
        QSize expected;
    };
    // LibRaw, DevIL and ImageMagick, each at a fitted and at its full size
    const Row rows[] = {
        {dng, QSize(100, 100), QSize(100, 75)}, // the embedded preview, fitted by the provider
        {dng, QSize(-1, -1), QSize(320, 240)},  // developed
        {ilbm, QSize(24, 24), QSize(24, 15)},   {ilbm, QSize(-1, -1), QSize(48, 30)},
        {xcf, QSize(150, 150), QSize(150, 100)}, {xcf, QSize(-1, -1), QSize(300, 200)},
    };
    for (const Row &row : rows) {
        QSize size;
        const QImage img = full->requestImage(QString::fromLatin1(QUrl::toPercentEncoding(row.file)), &size, row.request);
        QVERIFY2(img.size() == row.expected, qPrintable(QStringLiteral("%1 at %2x%3").arg(row.file).arg(row.request.width()).arg(row.request.height())));
    }
}

GY_TEST_MAIN(TestStartup)

#include "tst_startup.moc"
