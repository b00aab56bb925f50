// Replacing a damaged format database: the damaged file is kept aside under
// a name that says so, a fresh copy of the built-in database takes its
// place, and the enabled flags that can still be read from the damaged file
// are carried over to the fresh one.

#include "singletons/gyc_fileformats.h"

#include "singletons/gyc_configfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace {

// The user's choice for one row of a damaged file, with what names the row.
struct Choice
{
    std::optional<qint64> uniqueid;
    QString endings;
    int enabled = 0;
};

// How many row numbers past the last row read are tried one by one before
// the rest of a damaged table is given up.
constexpr int rowProbes = 1000;

// How many damaged files may be kept beside the database.
constexpr int asideNames = 1000;

// What SQLite keeps beside a database while it writes to it: a journal
// played back into the fresh file would break that.
const char *const sideFiles[] = {"-journal", "-wal", "-shm"};

// The choices that can still be read from a damaged file: the rows up to
// the first broken page in one pass, the rows behind it one by one (each
// reaches its own page only). A row whose flag is not 0 or 1 is skipped.
QList<Choice> readChoices(const QSqlDatabase &db)
{
    QList<Choice> choices;

    // Without it SQLite refuses a file cut short altogether; with it the
    // pages that are there are read (the connection itself is read-only).
    QSqlQuery(db).exec(QStringLiteral("PRAGMA writable_schema=ON"));

    QStringList columns;
    QSqlQuery info(db);
    if (info.exec(QStringLiteral("PRAGMA table_info(imageformats)"))) {
        while (info.next())
            columns << info.value(1).toString();
    }
    const bool hasId = columns.contains(QLatin1String("uniqueid"));
    const bool hasEndings = columns.contains(QLatin1String("endings"));
    if (!columns.contains(QLatin1String("enabled")) || (!hasId && !hasEndings))
        return choices;

    const QString select = QStringLiteral("SELECT rowid, %1, %2, enabled FROM imageformats")
                               .arg(hasId ? QStringLiteral("uniqueid") : QStringLiteral("NULL"),
                                    hasEndings ? QStringLiteral("endings") : QStringLiteral("NULL"));
    const auto take = [&choices](const QSqlQuery &row) {
        bool ok = false;
        const QVariant enabled = row.value(3);
        const int flag = enabled.toInt(&ok);
        if (enabled.isNull() || !ok || (flag != 0 && flag != 1))
            return;
        Choice choice;
        choice.enabled = flag;
        const QVariant id = row.value(1);
        const qint64 idValue = id.toLongLong(&ok);
        if (!id.isNull() && ok)
            choice.uniqueid = idValue;
        choice.endings = row.value(2).toString();
        choices << choice;
    };

    qint64 lastRow = 0;
    QSqlQuery all(db);
    if (all.exec(select + QStringLiteral(" ORDER BY rowid"))) {
        while (all.next()) {
            take(all);
            lastRow = all.value(0).toLongLong();
        }
        if (!all.lastError().isValid())
            return choices;
    }

    QSqlQuery one(db);
    if (!one.prepare(select + QStringLiteral(" WHERE rowid=:rowid")))
        return choices;
    for (qint64 row = lastRow + 1, misses = 0; misses < rowProbes; ++row) {
        one.bindValue(QStringLiteral(":rowid"), row);
        if (one.exec() && one.next()) {
            take(one);
            misses = 0;
        } else {
            ++misses;
        }
    }
    return choices;
}

// Sets the enabled flags of the fresh file's rows to the choices that match
// them: by the row's identifier, else by its exact endings (as the
// reconciliation keeps a row). Returns how many rows took a choice, -1 (with
// why) when the file could not be changed; formats is its number of rows.
int carryOver(QSqlDatabase &fresh, const QList<Choice> &choices, int &formats, QString &failure)
{
    QSet<qint64> ids;
    QHash<QString, qint64> idByEndings;
    QSqlQuery rows(fresh);
    if (!rows.exec(QStringLiteral("SELECT uniqueid, endings FROM imageformats"))) {
        failure = rows.lastError().text();
        return -1;
    }
    while (rows.next()) {
        const qint64 id = rows.value(0).toLongLong();
        ids.insert(id);
        idByEndings.insert(rows.value(1).toString(), id);
    }
    formats = int(ids.size());

    QHash<qint64, int> enabledById;
    for (const Choice &choice : choices) {
        if (choice.uniqueid && ids.contains(*choice.uniqueid) && !enabledById.contains(*choice.uniqueid))
            enabledById.insert(*choice.uniqueid, choice.enabled);
    }
    for (const Choice &choice : choices) {
        if (choice.uniqueid && ids.contains(*choice.uniqueid))
            continue;
        const auto found = idByEndings.constFind(choice.endings);
        if (found != idByEndings.cend() && !enabledById.contains(found.value()))
            enabledById.insert(found.value(), choice.enabled);
    }

    fresh.transaction();
    QSqlQuery update(fresh);
    update.prepare(QStringLiteral("UPDATE imageformats SET enabled=:enabled WHERE uniqueid=:uniqueid"));
    for (auto it = enabledById.cbegin(); it != enabledById.cend(); ++it) {
        update.bindValue(QStringLiteral(":enabled"), it.value());
        update.bindValue(QStringLiteral(":uniqueid"), it.key());
        if (!update.exec()) {
            failure = update.lastError().text();
            fresh.rollback();
            return -1;
        }
    }
    if (!fresh.commit()) {
        failure = fresh.lastError().text();
        return -1;
    }
    return int(enabledById.size());
}

// Gives the damaged file a second name beside it that says what it is:
// "fileformats.db.damaged", or that with a number when it is taken; an
// earlier kept file is never replaced. A hard link leaves the file in place
// until the fresh one takes its name; a file system without hard links gets
// a copy. "" (with why) when neither can be made.
QString keepAside(const QString &path, QString &failure)
{
    const QByteArray source = QFile::encodeName(path);
    for (int n = 1; n <= asideNames; ++n) {
        const QString aside =
            n == 1 ? path + QStringLiteral(".damaged") : QStringLiteral("%1.damaged.%2").arg(path).arg(n);
        if (::link(source.constData(), QFile::encodeName(aside).constData()) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        // QFile::copy never replaces a file either.
        QFile file(path);
        if (file.copy(aside))
            return aside;
        if (QFileInfo::exists(aside))
            continue;
        failure = QStringLiteral("cannot keep it as %1: %2").arg(aside, file.errorString());
        return {};
    }
    failure = QStringLiteral("%1 damaged files are kept beside it already").arg(asideNames);
    return {};
}

} // namespace

bool GYCFileFormats::replaceDamaged(QString &failure)
{
    if (!QFileInfo(m_databasePath).isFile()) {
        failure = QStringLiteral("%1 is not a file").arg(m_databasePath);
        return false;
    }
    for (const char *side : sideFiles) {
        if (QFileInfo::exists(m_databasePath + QLatin1String(side))) {
            failure = QStringLiteral("SQLite's %1 lies beside it").arg(m_databasePath + QLatin1String(side));
            return false;
        }
    }

    // What can still be read, before anything is moved.
    QList<Choice> choices;
    {
        QSqlDatabase damaged = addSqliteConnection(m_connectionName + QStringLiteral("-damaged"));
        damaged.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        damaged.setDatabaseName(m_databasePath);
        if (damaged.open())
            choices = readChoices(damaged);
        closeAndRemoveConnection(damaged);
    }

    // Written under a name of its own beside the file, which it then
    // replaces in one step: no start ever finds half a database, or none.
    const QString fresh = QStringLiteral("%1.%2.part").arg(m_databasePath).arg(QCoreApplication::applicationPid());
    const auto removeFresh = [&fresh] {
        QFile::remove(fresh);
        for (const char *side : sideFiles)
            QFile::remove(fresh + QLatin1String(side));
    };
    removeFresh();
    QFile builtin(GYCConfigFiles::getBuiltinFileFormatsDb());
    if (!builtin.copy(fresh)) {
        failure = QStringLiteral("cannot write %1: %2").arg(fresh, builtin.errorString());
        removeFresh();
        return false;
    }
    // A copy of a resource is read-only: made writable for its owner.
    QFile::setPermissions(fresh, QFile::permissions(fresh) | QFileDevice::WriteOwner);

    int formats = 0;
    int carried = -1;
    {
        QSqlDatabase db = addSqliteConnection(m_connectionName + QStringLiteral("-fresh"));
        db.setDatabaseName(fresh);
        if (db.open())
            carried = carryOver(db, choices, formats, failure);
        else
            failure = db.lastError().text();
        closeAndRemoveConnection(db);
    }
    if (carried < 0) {
        failure = QStringLiteral("cannot write %1: %2").arg(fresh, failure);
        removeFresh();
        return false;
    }

    const QString aside = keepAside(m_databasePath, failure);
    if (aside.isEmpty()) {
        removeFresh();
        return false;
    }
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(m_databasePath).constData()) != 0) {
        failure = QStringLiteral("cannot put %1 in its place: %2").arg(fresh, QString::fromLocal8Bit(std::strerror(errno)));
        // the damaged file is still there under its own name
        QFile::remove(aside);
        removeFresh();
        return false;
    }

    qWarning().noquote() << QStringLiteral("The damaged format database was kept aside as \"%1\" and a fresh one was "
                                           "written from the built-in copy, carrying over the enabled flag of %2 of "
                                           "its %3 formats")
                                .arg(aside)
                                .arg(carried)
                                .arg(formats);
    return true;
}
