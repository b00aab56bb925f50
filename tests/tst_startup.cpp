#include "gyc_startup.h"

#include "gytesthelper.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// How long one start of the program may take, up to its main window, on a
// slow and busy machine.
constexpr int startMs = 60000;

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
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // Waits until the main window has read its start-up message (the
    // program runs with --debug), or the program has ended; log gets what
    // it wrote meanwhile. False when the window did not get that far.
    bool waitForWindow(QByteArray &log)
    {
        const bool shown = GYTest::waitFor(
            [&] {
                log += m_process.readAllStandardError();
                return log.contains("args: msg =") || m_process.state() == QProcess::NotRunning;
            },
            startMs);
        log += m_process.readAllStandardError();
        return shown && log.contains("args: msg =");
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

// Runs statements on a database file; false when one fails.
bool runSql(const QString &path, const QStringList &statements)
{
    bool ok = true;
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sql"));
        sql.setDatabaseName(path);
        ok = sql.open();
        for (const QString &statement : statements) {
            QSqlQuery query(sql);
            if (ok && !query.exec(statement)) {
                qWarning() << statement << query.lastError().text();
                ok = false;
            }
        }
        sql.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sql"));
    return ok;
}

// One row of a format database: its enabled flag and its description.
struct FormatRow
{
    int enabled = -1;
    QString description;
};

// The rows of a format database by identifier; empty when it cannot be read.
QMap<qint64, FormatRow> rowsById(const QString &path)
{
    QMap<qint64, FormatRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("byid"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT uniqueid, enabled, description FROM imageformats"), db);
            while (query.next())
                rows.insert(query.value(0).toLongLong(), {query.value(1).toInt(), query.value(2).toString()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("byid"));
    return rows;
}

// The built-in database with every enabled flag turned over, as a user with
// a view on every format might keep it: each flag carried over from it
// shows in a fresh database.
bool writeOpinionatedDatabase(const QString &path)
{
    QFile::remove(path);
    return QFile::copy(QStringLiteral(GY_BUILT_FORMATS_DB), path)
           && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
           && runSql(path, {QStringLiteral("UPDATE imageformats SET enabled=1-enabled")});
}

// The size of the pages of an SQLite file, from its header.
qint64 pageSize(const QByteArray &file)
{
    const int size = (quint8(file.at(16)) << 8) | quint8(file.at(17));
    return size == 1 ? 65536 : size;
}

// The lines of the format database's own warnings and critical messages.
QStringList databaseWarnings(const QStringList &lines)
{
    return lines.filter(QRegularExpression(QStringLiteral(R"(\[[WC]\] gyc_fileformats\w*\.cpp::)")));
}

// Starts the program on its profile and ends it once the main window runs;
// lines is what it logged. False when the window did not show while the
// program stayed up.
bool runUntilWindowShows(const GYTest::IsolatedEnvironment &env, QStringList &lines)
{
    Program program(env.processEnvironment(), {QStringLiteral("--debug")});
    QByteArray log;
    const bool shown = program.waitForWindow(log);
    const bool running = program.process().state() == QProcess::Running;
    program.stop();
    log += program.process().readAllStandardError();
    lines = GYTest::logLines(log);
    return shown && running;
}

// Makes a folder read-only for the programs a test starts, also when they
// run as root (then through the immutable attribute); undone when the
// object goes. error() says why it could not be done.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(path)
    {
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (writable())
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
        if (writable())
            m_error = QStringLiteral("no read-only folder here: run as root where chattr +i does not work");
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFile::permissions(m_path) | QFileDevice::WriteOwner);
    }

    QString error() const { return m_error; }

private:
    bool writable() const
    {
        QTemporaryFile probe(m_path + QStringLiteral("/probe_XXXXXX"));
        return probe.open();
    }

    QString m_path;
    bool m_immutable = false;
    QString m_error;
};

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
    void damagedDatabaseIsReplaced_data();
    void damagedDatabaseIsReplaced();
    void damagedDatabaseInReadOnlyFolder();
    void olderDatabaseIsNotDamaged();
    void configFolderCannotBeCreated();
    void mainWindowLoads();
    void mainWindowThatFailsToCreate();
    void engineServesImages();
    void engineServesLibraryFormats();
    void quitSignals();
    void temporaryFilesGoOnEveryWayOut_data();
    void temporaryFilesGoOnEveryWayOut();
};

void TestStartup::freshHome()
{
    GYTest::IsolatedEnvironment env;
    QDir(env.configHome()).removeRecursively();
    QDir(env.cacheHome()).removeRecursively();
    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");

    Program program(env.processEnvironment(), {QStringLiteral("--debug")});
    QVERIFY(program.process().waitForStarted());
    QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(db); }, startMs));

    // It stays up until it is ended: past the database, its main window
    // comes up.
    QByteArray log;
    QVERIFY2(program.waitForWindow(log), log.right(2000).constData());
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
    QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(env.appConfigDir() + "/fileformats.db"); }, startMs));
    // The cache folder is made sure of at every start, not only at the first.
    QVERIFY(GYTest::waitFor([&] { return QFileInfo(env.appCacheDir()).isDir(); }, startMs));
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
    QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(db) && program.process().state() == QProcess::Running; },
                            startMs));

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
    // the database step is long done once the main window runs
    QStringList lines;
    QVERIFY2(runUntilWindowShows(env, lines), qPrintable(lines.join(QLatin1Char('\n')).right(3000)));

    QCOMPARE(formatRows(db), formatRows(QStringLiteral(GY_BUILT_FORMATS_DB)));
    QCOMPARE(GYTest::modeOf(db), mode_t(0644));
    QVERIFY(QFileInfo(former).isDir());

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

    // the database step is long done once the main window runs
    QStringList lines;
    QVERIFY2(runUntilWindowShows(env, lines), qPrintable(lines.join(QLatin1Char('\n')).right(3000)));
    QVERIFY(QFileInfo(env.appCacheDir()).isDir());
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

    Program program(env.processEnvironment(), {QStringLiteral("--debug")});
    const QString restored = QStringLiteral("|JPEG: Joint Photographic Experts Group JFIF format|img|0|");
    const auto jpeg = [&] { return formatRows(db).filter(QStringLiteral("11485")).value(0); };
    if (reconciled) {
        QVERIFY2(GYTest::waitFor([&] { return jpeg().contains(restored); }, startMs), qPrintable(jpeg()));
        QVERIFY(GYTest::waitFor([&] { return !QFileInfo::exists(env.appCacheDir() + QStringLiteral("/glimmora_tmp.db")); },
                                startMs));
    } else {
        // an upgrade is done before the main window is built
        QByteArray log;
        QVERIFY2(program.waitForWindow(log), log.right(2000).constData());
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
        QVERIFY2(GYTest::waitFor([&] { return GYTest::readFile(settings).contains("version=5.0"); }, startMs),
                 GYTest::readFile(settings).constData());
        QCOMPARE(program.process().state(), QProcess::Running);
    }

    const QString edited = editJpegRow(db);
    QVERIFY(edited.contains(QStringLiteral("|edited|")));
    // the main window reads its start-up message once the upgrade step is
    // long past
    Program again(env.processEnvironment(), {QStringLiteral("--debug")});
    QByteArray log;
    QVERIFY2(again.waitForWindow(log), log.right(2000).constData());
    QCOMPARE(again.process().state(), QProcess::Running);
    // no second reconciliation
    QCOMPARE(formatRows(db).filter(QStringLiteral("11485")).value(0), edited);
}

namespace {
enum Damage { RandomBytes, ForeignTable, NoIdentifierColumn, BrokenIndexPage, BrokenTablePage, CutShort };
}

void TestStartup::damagedDatabaseIsReplaced_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<bool>("keptBefore"); // a damaged file was kept aside before

    QTest::newRow("random bytes") << int(RandomBytes) << false;
    QTest::newRow("random bytes, one kept before") << int(RandomBytes) << true;
    QTest::newRow("a foreign table") << int(ForeignTable) << false;
    QTest::newRow("no identifier column") << int(NoIdentifierColumn) << false;
    QTest::newRow("broken index page") << int(BrokenIndexPage) << false;
    QTest::newRow("broken table page") << int(BrokenTablePage) << false;
    QTest::newRow("cut short") << int(CutShort) << false;
}

// A damaged database is kept aside and a fresh one written, once, with the
// enabled flags that can still be read from it: the second start finds
// nothing to complain about.
void TestStartup::damagedDatabaseIsReplaced()
{
    QFETCH(int, damage);
    QFETCH(bool, keptBefore);

    GYTest::IsolatedEnvironment env;
    writeCurrentSettings(env);
    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");
    const QMap<qint64, FormatRow> builtin = rowsById(QStringLiteral(GY_BUILT_FORMATS_DB));
    QCOMPARE(builtin.size(), 167);

    // Which rows' flags can still be read: none, all, or those whose bytes
    // lie outside the part that was destroyed.
    enum { None, All, OutsideLost } readable = All;
    QByteArray before; // the file before the damage
    qint64 lostFrom = 0;
    qint64 lostTo = 0;
    const auto destroy = [&](qint64 from, qint64 to) {
        QByteArray bytes = GYTest::readFile(db);
        before = bytes;
        bytes.replace(from, to - from, QByteArray(to - from, char(0xff)));
        GYTest::writeFile(db, bytes);
        lostFrom = from;
        lostTo = to;
    };
    switch (damage) {
    case RandomBytes: {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        QRandomGenerator(42).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        GYTest::writeFile(db, bytes);
        readable = None;
        break;
    }
    case ForeignTable:
        QVERIFY(runSql(db, {QStringLiteral("CREATE TABLE notes (text TEXT)"),
                            QStringLiteral("INSERT INTO notes VALUES('not formats')")}));
        readable = None;
        break;
    case NoIdentifierColumn:
        // rows that only their endings name
        QVERIFY(writeOpinionatedDatabase(db));
        QVERIFY(runSql(db, {QStringLiteral("ALTER TABLE imageformats RENAME TO old"),
                            QStringLiteral("CREATE TABLE imageformats AS SELECT endings, mimetypes, description, "
                                           "category, enabled, qt, libvips, imagemagick, im_gm_magick, "
                                           "qt_formatname FROM old"),
                            QStringLiteral("DROP TABLE old")}));
        break;
    case BrokenIndexPage: {
        // Every row readable, and so is the count: SQLite counts the rows on
        // the smaller index, that of the identifiers. Only an integrity check
        // finds the broken index of the endings.
        QVERIFY(writeOpinionatedDatabase(db));
        qint64 page = 0;
        {
            QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("index"));
            sql.setDatabaseName(db);
            QVERIFY(sql.open());
            QSqlQuery query(QStringLiteral("SELECT rootpage FROM sqlite_master, pragma_index_info(sqlite_master.name) "
                                           "WHERE type='index' AND tbl_name='imageformats' "
                                           "AND pragma_index_info.name='endings'"),
                            sql);
            QVERIFY(query.next());
            page = query.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("index"));
        const qint64 size = pageSize(GYTest::readFile(db));
        destroy((page - 1) * size, page * size);
        break;
    }
    case BrokenTablePage:
    case CutShort: {
        // the page of the JPEG row goes: the rows before it and behind it stay
        QVERIFY(writeOpinionatedDatabase(db));
        const QByteArray bytes = GYTest::readFile(db);
        const qint64 size = pageSize(bytes);
        const qint64 jpeg = bytes.indexOf(builtin.value(11485).description.toUtf8());
        QVERIFY(jpeg > 0);
        const qint64 from = jpeg / size * size;
        if (damage == BrokenTablePage) {
            destroy(from, from + size);
        } else {
            before = bytes;
            GYTest::writeFile(db, bytes.left(from));
            lostFrom = from;
            lostTo = bytes.size();
        }
        readable = OutsideLost;
        break;
    }
    }
    const QByteArray damaged = GYTest::readFile(db);
    const QString earlier = db + QStringLiteral(".damaged");
    if (keptBefore)
        GYTest::writeFile(earlier, "kept before");
    const QString aside = keptBefore ? db + QStringLiteral(".damaged.2") : earlier;

    // What the fresh database must hold for each row it can tell: the
    // flag turned over where it could be read, else the built-in one.
    QMap<qint64, int> expected;
    int lost = 0;
    for (auto it = builtin.cbegin(); it != builtin.cend(); ++it) {
        bool carried = readable == All;
        if (readable == OutsideLost) {
            // a description found only outside the lost part, or only in it
            const QByteArray text = it->description.toUtf8();
            bool inside = false;
            bool outside = false;
            for (qint64 at = before.indexOf(text); at >= 0; at = before.indexOf(text, at + 1))
                (at >= lostFrom && at + text.size() <= lostTo ? inside : outside) = true;
            if (inside == outside)
                continue;
            carried = outside;
            lost += inside ? 1 : 0;
        }
        expected.insert(it.key(), carried ? 1 - it->enabled : it->enabled);
    }
    if (readable == OutsideLost) {
        QVERIFY(lost > 0);
        QVERIFY(expected.size() - lost > 50);
    }

    QStringList first;
    QVERIFY2(runUntilWindowShows(env, first), qPrintable(first.join(QLatin1Char('\n')).right(3000)));

    QCOMPARE(GYTest::readFile(aside), damaged);
    if (keptBefore)
        QCOMPARE(GYTest::readFile(earlier), QByteArray("kept before"));
    const QMap<qint64, FormatRow> fresh = rowsById(db);
    QCOMPARE(fresh.size(), builtin.size());
    int turnedOver = 0;
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        QCOMPARE(it->description, builtin.value(it.key()).description);
        if (expected.contains(it.key()))
            QVERIFY2(it->enabled == expected.value(it.key()), qPrintable(it->description));
        turnedOver += it->enabled != builtin.value(it.key()).enabled ? 1 : 0;
    }
    if (readable == All)
        QCOMPARE(turnedOver, builtin.size());
    QCOMPARE(GYTest::modeOf(db), mode_t(0644));
    QCOMPARE(QDir(env.appConfigDir()).entryList({QStringLiteral("*.part*"), QStringLiteral("*-journal")}, QDir::Files),
             QStringList());

    const QString told = QStringLiteral("The damaged format database was kept aside as \"%1\" and a fresh one was "
                                        "written from the built-in copy, carrying over the enabled flag of %2 of its "
                                        "%3 formats")
                             .arg(aside)
                             .arg(turnedOver)
                             .arg(builtin.size());
    const QStringList warnings = databaseWarnings(first);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(QRegularExpression(GYTest::logLinePattern('W', told)).match(warnings.first()).hasMatch(),
             qPrintable(warnings.first()));

    // Read from the file again, not from the lists kept from the first start.
    QVERIFY(QFile::remove(env.appCacheDir() + QStringLiteral("/fileformats-lists.bin")));
    QStringList second;
    QVERIFY2(runUntilWindowShows(env, second), qPrintable(second.join(QLatin1Char('\n')).right(3000)));
    QCOMPARE(databaseWarnings(second), QStringList());
    QCOMPARE(GYTest::readFile(aside), damaged);
    QVERIFY(!QFileInfo::exists(db + (keptBefore ? QStringLiteral(".damaged.3") : QStringLiteral(".damaged.2"))));
    QCOMPARE(rowsById(db).size(), builtin.size());
}

// Where no fresh database can be written, the damaged file stays as it is
// and the program starts on the built-in one.
void TestStartup::damagedDatabaseInReadOnlyFolder()
{
    GYTest::IsolatedEnvironment env;
    writeCurrentSettings(env);
    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");
    const QByteArray damaged = QByteArray("no database, just text\n").repeated(500);
    GYTest::writeFile(db, damaged);
    const QStringList files = QDir(env.appConfigDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    ReadOnlyFolder folder(env.appConfigDir());
    if (!folder.error().isEmpty())
        GY_SKIP_UNAVAILABLE(folder.error());

    QStringList lines;
    QVERIFY2(runUntilWindowShows(env, lines), qPrintable(lines.join(QLatin1Char('\n')).right(3000)));
    QCOMPARE(GYTest::readFile(db), damaged);
    QCOMPARE(QDir(env.appConfigDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), files);

    const QStringList warnings = databaseWarnings(lines);
    QCOMPARE(warnings.size(), 3);
    // the line goes on with the name of the fresh file and why it could not be written
    QString notReplaced = GYTest::logLinePattern(
        'W', QStringLiteral("Unable to replace the damaged format database, which stays as it is: cannot write %1.")
                 .arg(db));
    notReplaced.chop(1); // "$"
    QVERIFY2(QRegularExpression(notReplaced).match(warnings.at(0)).hasMatch(), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(1).contains(QStringLiteral("[W] gyc_fileformats.cpp::"))
                 && warnings.at(1).contains(QStringLiteral(": ERROR opening database: ")),
             qPrintable(warnings.at(1)));
    QVERIFY2(QRegularExpression(
                 GYTest::logLinePattern('W', QStringLiteral("Will load built-in read-only database of imageformats")))
                 .match(warnings.at(2))
                 .hasMatch(),
             qPrintable(warnings.at(2)));
}

// A database of an older version lacks columns, but not those that name a
// row: it is reconciled after the upgrade, not replaced.
void TestStartup::olderDatabaseIsNotDamaged()
{
    GYTest::IsolatedEnvironment env;
    writeCurrentSettings(env, "4.2");
    const QString db = env.appConfigDir() + QStringLiteral("/fileformats.db");
    QVERIFY(runSql(db, {QStringLiteral("CREATE TABLE imageformats (endings TEXT NOT NULL UNIQUE, uniqueid INTEGER NOT "
                                       "NULL UNIQUE, mimetypes TEXT, description TEXT, category TEXT, enabled INTEGER, "
                                       "qt INTEGER)"),
                        QStringLiteral("INSERT INTO imageformats VALUES('jpeg,jpg,jpe,jif',11485,'image/jpeg','old',"
                                       "'img',0,1)")}));

    QStringList lines;
    QVERIFY2(runUntilWindowShows(env, lines), qPrintable(lines.join(QLatin1Char('\n')).right(3000)));
    QCOMPARE(databaseWarnings(lines), QStringList());
    QCOMPARE(QDir(env.appConfigDir()).entryList({QStringLiteral("*.damaged*")}), QStringList());
    const QMap<qint64, FormatRow> rows = rowsById(db);
    QCOMPARE(rows.size(), 167);
    QCOMPARE(rows.value(11485).enabled, 0);
}

void TestStartup::configFolderCannotBeCreated()
{
    GYTest::IsolatedEnvironment env;
    QProcessEnvironment penv = env.processEnvironment();
    // A regular file where a folder is expected: mkpath fails even as root.
    penv.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/etc/passwd/x"));

    Program program(penv);
    QVERIFY(program.process().waitForFinished(startMs));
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
    QTimer::singleShot(2 * startMs, &context, [] { QCoreApplication::exit(99); });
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

// SIGTERM and SIGINT reach the event loop, which quits as asked; a signal
// inherited as ignored stays ignored.
void TestStartup::quitSignals()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction fallback = ignore;
    fallback.sa_handler = SIG_DFL;
    struct sigaction term = {};
    struct sigaction interrupt = {};
    QCOMPARE(::sigaction(SIGTERM, &fallback, &term), 0);
    QCOMPARE(::sigaction(SIGINT, &ignore, &interrupt), 0);
    const auto restore = qScopeGuard([&] {
        ::sigaction(SIGTERM, &term, nullptr);
        ::sigaction(SIGINT, &interrupt, nullptr);
    });

    QObject context;
    int quits = 0;
    GYCStartup::quitOnSignals(context, [&quits] { ++quits; });
    struct sigaction now = {};
    QCOMPARE(::sigaction(SIGINT, nullptr, &now), 0);
    QVERIFY2(now.sa_handler == SIG_IGN, "SIGINT was inherited as ignored");
    QCOMPARE(::sigaction(SIGTERM, nullptr, &now), 0);
    QVERIFY(now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);

    // (the test would end here, were it not caught)
    QCOMPARE(::raise(SIGTERM), 0);
    QVERIFY(GYTest::waitFor([&] { return quits > 0; }, startMs));
    QCOMPARE(quits, 1);
}

namespace {

// The folders a program that ends leaves in the cache folder, of those it
// cleans up: the links to names that are no UTF-8, extracted archive
// members and motion-photo videos, and the decoders' own.
QStringList temporaryFolders(const QString &cacheDir)
{
    QStringList folders;
    const QStringList entries = QDir(cacheDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    static const QRegularExpression decoder(QStringLiteral("^decoder-\\d+$"));
    for (const QString &entry : entries) {
        if (entry == QLatin1String("names") || entry == QLatin1String("archive") || entry == QLatin1String("motionphotos")
            || decoder.match(entry).hasMatch())
            folders << entry;
    }
    return folders;
}

} // namespace

void TestStartup::temporaryFilesGoOnEveryWayOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("quit request of a later start") << QStringLiteral("--quit");
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
    QTest::newRow("SIGINT") << QStringLiteral("SIGINT");
    // as Ctrl+C in a terminal: the decoder ends at once, its folder left
    QTest::newRow("SIGINT to the process group") << QStringLiteral("SIGINT to the group");
    QTest::newRow("Ctrl+Q") << QStringLiteral("Ctrl+Q");
}

// The program shows a picture whose name is no UTF-8 (through a link in the
// cache folder's "names" folder), read by its decoder, while extracted
// archive members and a motion photo's video lie in the cache folder: on
// every way out of it, all of that goes with it.
void TestStartup::temporaryFilesGoOnEveryWayOut()
{
    QFETCH(QString, way);
    GY_REQUIRE_TOOL(QStringLiteral("xdotool"), QStringLiteral("xdotool"));
    GYTest::PrivateDisplay display;
    const QString failure = display.start(QSize(1024, 768), true);
    if (!failure.isEmpty())
        QFAIL(qPrintable(failure));
    GYTest::IsolatedEnvironment env;
    env.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString cacheDir = env.appCacheDir();

    // read by ImageMagick alone, in the decoder
    const QByteArray picture = QFile::encodeName(env.root()) + "/caf\xe9.pam";
    const QByteArray content = GYTest::pamPicture(QSize(200, 100), Qt::red);
    FILE *file = std::fopen(picture.constData(), "wb");
    QVERIFY(file);
    const bool written = std::fwrite(content.constData(), 1, size_t(content.size()), file) == size_t(content.size());
    QVERIFY(std::fclose(file) == 0 && written);
    // (Qt lists no name it cannot spell: the folder's removal leaves it)
    const auto removePicture = qScopeGuard([&] { ::unlink(picture.constData()); });

    const QProcessEnvironment environment = display.environment(env.processEnvironment());
    QProcess program;
    program.setProcessEnvironment(environment);
    const bool group = way == QLatin1String("SIGINT to the group");
    GYTest::startWithBytes(program, QStringLiteral(GY_BINARY), {"--debug", picture}, true, group);
    QVERIFY(program.waitForStarted(startMs));
    const auto end = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(startMs);
        }
        // (the decoder of a program killed ends with it)
    });

    // the window shows the picture, read through the link; it has a
    // decoder, and the members of an archive and a motion photo's video
    // were taken out
    QByteArray log;
    QString window;
    QVERIFY2(GYTest::waitFor(
                 [&] {
                     log += program.readAllStandardError();
                     if (program.state() == QProcess::NotRunning)
                         return true;
                     window = QString::fromLatin1(display.run(QStringLiteral("xdotool"),
                                                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                               QStringLiteral("--pid"), QString::number(program.processId())})
                                                      .split('\n')
                                                      .constFirst()
                                                      .trimmed());
                     return !window.isEmpty() && log.contains("decoder runs ") && !QDir(cacheDir + QStringLiteral("/names")).isEmpty()
                            && temporaryFolders(cacheDir).filter(QStringLiteral("decoder-")).size() == 1;
                 },
                 startMs),
             log.right(3000).constData());
    QVERIFY2(program.state() == QProcess::Running, log.right(3000).constData());
    QVERIFY(QDir().mkpath(cacheDir + QStringLiteral("/archive/comic")));
    GYTest::writeFile(cacheDir + QStringLiteral("/archive/comic/p1.png"), GYTest::pngBytes(QSize(8, 8), Qt::red));
    QVERIFY(QDir().mkpath(cacheDir + QStringLiteral("/motionphotos")));
    GYTest::writeFile(cacheDir + QStringLiteral("/motionphotos/photo.mp4"), "video");
    QCOMPARE(temporaryFolders(cacheDir).size(), 4);

    if (way == QLatin1String("--quit")) {
        QProcess later;
        later.setProcessEnvironment(environment);
        later.start(QStringLiteral(GY_BINARY), {way});
        const bool finished = later.waitForFinished(startMs);
        if (!finished) {
            later.kill();
            later.waitForFinished(startMs);
        }
        QVERIFY(finished);
        QCOMPARE(later.exitCode(), 0);
    } else if (way == QLatin1String("Ctrl+Q")) {
        display.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    } else if (group) {
        QCOMPARE(::kill(-pid_t(program.processId()), SIGINT), 0);
    } else {
        QCOMPARE(::kill(pid_t(program.processId()), way == QLatin1String("SIGTERM") ? SIGTERM : SIGINT), 0);
    }
    const bool ended = program.waitForFinished(startMs);
    log += program.readAllStandardError();
    QVERIFY2(ended, log.right(3000).constData());
    QVERIFY2(temporaryFolders(cacheDir).isEmpty(),
             qPrintable(QStringLiteral("left: ") + temporaryFolders(cacheDir).join(QLatin1Char(' '))));
    // it ended as it does when it quits, not by the signal
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // (the rest of the cache folder stays)
    QVERIFY(QFileInfo(cacheDir).isDir());
}

GY_TEST_MAIN(TestStartup)

#include "tst_startup.moc"
