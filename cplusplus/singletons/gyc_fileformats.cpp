#include "singletons/gyc_fileformats.h"

#include "files/gyc_decoderclient.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsconfig.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

const QString builtinDatabase = GYCConfigFiles::getBuiltinFileFormatsDb();

// The coder names of this ImageMagick that read, as the decoder process
// told.
const QSet<QString> &readableCoders()
{
    static const QSet<QString> coders = [] {
        QSet<QString> set;
        for (const QJsonValue &coder : GYCDecoderClient::facts().value(QStringLiteral("readableCoders")).toArray())
            set.insert(coder.toString().toUpper());
        return set;
    }();
    return coders;
}

// The codec names of im_gm_magick that this ImageMagick can read.
QStringList readableCodecs(const QString &names)
{
    QStringList readable;
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (readableCoders().contains(name.trimmed().toUpper()))
            readable << name;
    }
    return readable;
}

// The endings that the library of a decoder loader reads, as the decoder
// process told; nullopt when it told nothing about that library.
std::optional<QSet<QString>> readableEndings(const QString &loader)
{
    const QJsonValue told = GYCDecoderClient::facts().value(QStringLiteral("readableEndings")).toObject().value(loader);
    if (!told.isArray())
        return std::nullopt;
    QSet<QString> endings;
    for (const QJsonValue &ending : told.toArray())
        endings.insert(ending.toString().toLower());
    return endings;
}

// Whether one of endings is in readable.
bool readsOneOf(const QSet<QString> &readable, const QStringList &endings)
{
    return std::any_of(endings.begin(), endings.end(),
                       [&readable](const QString &ending) { return readable.contains(ending.trimmed().toLower()); });
}

// The number of rows of the format table, -1 (with the error) when it
// cannot be read.
int countFormats(const QSqlDatabase &db, QString *error = nullptr, QSqlError *sqlError = nullptr)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM imageformats")) || !query.next()) {
        if (error)
            *error = query.lastError().text();
        if (sqlError)
            *sqlError = query.lastError();
        return -1;
    }
    return query.value(0).toInt();
}

// SQLite's primary result codes (sqlite3.h) that blame a file's content.
enum SqliteResult {
    sqliteError = 1,         // SQLITE_ERROR: among others, no such table or column
    sqliteCorrupt = 11,      // SQLITE_CORRUPT
    sqliteNotADatabase = 26, // SQLITE_NOTADB
};

// Whether a failed query blames the file's content (not a database, a
// broken page, a table or column missing) rather than the access to it (a
// busy or locked file, one that cannot be read).
bool blamesContent(const QSqlError &error)
{
    // the low byte is the primary code also where an extended one is given
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case sqliteError:
    case sqliteCorrupt:
    case sqliteNotADatabase:
        return true;
    default:
        return false;
    }
}

// What keeps an open file from serving as the format database, "" when
// nothing does. damaged tells whether its content is to blame.
QString formatTableProblem(const QSqlDatabase &db, bool &damaged)
{
    damaged = false;
    QString error;
    QSqlError sqlError;
    const int formats = countFormats(db, &error, &sqlError);
    if (formats < 0) {
        damaged = blamesContent(sqlError);
        return error;
    }
    // Without at least one format it is no use.
    if (formats == 0) {
        damaged = true;
        return QStringLiteral("the table imageformats holds no formats");
    }

    // The columns that name a row: without them the rows can be neither
    // listed nor reconciled (an older file may lack any other column).
    QSqlQuery columns(db);
    if (!columns.exec(QStringLiteral("PRAGMA table_info(imageformats)"))) {
        damaged = blamesContent(columns.lastError());
        return columns.lastError().text();
    }
    QStringList names;
    while (columns.next())
        names << columns.value(1).toString();
    for (const QString &needed : {QStringLiteral("endings"), QStringLiteral("uniqueid")}) {
        if (!names.contains(needed)) {
            damaged = true;
            return QStringLiteral("the table imageformats has no column %1").arg(needed);
        }
    }

    // The count reads only some of the pages.
    QSqlQuery integrity(db);
    if (!integrity.exec(QStringLiteral("PRAGMA integrity_check")) || !integrity.next()) {
        damaged = blamesContent(integrity.lastError());
        return integrity.lastError().text();
    }
    const QString verdict = integrity.value(0).toString();
    if (verdict != QLatin1String("ok")) {
        damaged = true;
        return QStringLiteral("the integrity check found: %1").arg(verdict);
    }
    return {};
}

void appendToMap(QVariantMap &map, const QString &key, const QStringList &values)
{
    map.insert(key, map.value(key).toStringList() + values);
}

// Brings the user's table in line with the reference: missing columns,
// changed and missing rows, rows the reference no longer has. Stops at a
// failure that leaves nothing sound to compare.
bool reconcile(QSqlDatabase &user, QSqlDatabase &reference)
{
    // Missing columns.
    {
        QSqlQuery columns(reference);
        if (!columns.exec(QStringLiteral("PRAGMA table_info(imageformats)"))) {
            qWarning() << "Error getting default columns:" << columns.lastError().text();
            return false;
        }
        while (columns.next()) {
            const QString name = columns.value(1).toString();
            const QString type = columns.value(2).toString();
            QSqlQuery check(user);
            check.prepare(QStringLiteral("SELECT COUNT(*) AS count FROM pragma_table_info('imageformats') WHERE name=:name"));
            check.bindValue(QStringLiteral(":name"), name);
            if (!check.exec() || !check.next()) {
                qWarning() << "Error checking column existence:" << check.lastError().text();
                return false;
            }
            if (check.value(0).toInt() != 0)
                continue;
            // A column name comes from our own built-in copy, not from
            // outside, and cannot be a bound value in this statement.
            QSqlQuery add(user);
            if (!add.exec(QStringLiteral("ALTER TABLE imageformats ADD %1 %2").arg(name, type))) {
                qCritical() << "Error adding new column:" << add.lastError().text();
                return false;
            }
        }
    }

    // Rows: update known ones (keeping "enabled"), insert missing ones.
    static const QStringList columnNames = {
        QStringLiteral("endings"),        QStringLiteral("uniqueid"),     QStringLiteral("mimetypes"),
        QStringLiteral("description"),    QStringLiteral("category"),     QStringLiteral("enabled"),
        QStringLiteral("qt"),             QStringLiteral("resvg"),        QStringLiteral("libvips"),
        QStringLiteral("imagemagick"),    QStringLiteral("graphicsmagick"), QStringLiteral("libraw"),
        QStringLiteral("poppler"),        QStringLiteral("xcftools"),     QStringLiteral("devil"),
        QStringLiteral("freeimage"),      QStringLiteral("archive"),      QStringLiteral("video"),
        QStringLiteral("libmpv"),         QStringLiteral("im_gm_magick"), QStringLiteral("qt_formatname")};
    // A known row keeps its "enabled"; everything else is taken over.
    const auto updateText = [] {
        QStringList assignments;
        for (const QString &name : columnNames) {
            if (name != QLatin1String("uniqueid") && name != QLatin1String("enabled"))
                assignments << name + QStringLiteral("=:") + name;
        }
        return QStringLiteral("UPDATE imageformats SET %1 WHERE uniqueid=:uniqueid").arg(assignments.join(QStringLiteral(", ")));
    };
    static const QString update = updateText();
    static const QString insert = QStringLiteral("INSERT INTO imageformats (%1) VALUES(:%2)")
                                      .arg(columnNames.join(QLatin1Char(',')), columnNames.join(QStringLiteral(",:")));
    {
        QSqlQuery rows(reference);
        if (!rows.exec(QStringLiteral("SELECT %1 FROM 'imageformats'").arg(columnNames.join(QLatin1Char(','))))) {
            qWarning() << "Error getting default data:" << rows.lastError().text();
            return false;
        }
        while (rows.next()) {
            const QString endings = rows.value(0).toString();
            const int uniqueid = rows.value(1).toInt();

            QSqlQuery count(user);
            count.prepare(QStringLiteral("SELECT count(uniqueid) FROM imageformats WHERE uniqueid=:uniqueid"));
            count.bindValue(QStringLiteral(":uniqueid"), uniqueid);
            if (!count.exec() || !count.next()) {
                qWarning() << QStringLiteral("Error checking ending (%1):").arg(endings) << count.lastError().text();
                continue;
            }

            const bool exists = count.value(0).toInt() != 0;
            QSqlQuery write(user);
            write.prepare(exists ? update : insert);
            for (int c = 0; c < columnNames.size(); ++c) {
                if (exists && columnNames.at(c) == QLatin1String("enabled"))
                    continue;
                write.bindValue(QLatin1Char(':') + columnNames.at(c),
                                c == 1 ? QVariant(uniqueid) : QVariant(rows.value(c).toString()));
            }
            if (!write.exec()) {
                if (exists)
                    qWarning() << QStringLiteral("Error updating defaultvalue and datatype '%1':").arg(endings)
                               << write.lastError().text();
                else
                    qWarning() << QStringLiteral("ERROR inserting missing image format '%1':").arg(endings)
                               << write.lastError().text();
            }
        }
    }

    // Rows the built-in copy no longer has.
    QStringList removal;
    {
        QSqlQuery userRows(user);
        if (!userRows.exec(QStringLiteral("SELECT endings FROM 'imageformats'"))) {
            qWarning() << "Error getting default data (endings):" << userRows.lastError().text();
            return false;
        }
        while (userRows.next()) {
            const QString endings = userRows.value(0).toString();
            QSqlQuery count(reference);
            count.prepare(QStringLiteral("SELECT count(endings) FROM imageformats WHERE endings=:endings"));
            count.bindValue(QStringLiteral(":endings"), endings);
            if (!count.exec() || !count.next()) {
                qWarning() << QStringLiteral("Error checking for removed endings '%1':").arg(endings)
                           << count.lastError().text();
                continue;
            }
            if (count.value(0).toInt() == 0)
                removal << endings;
        }
    }
    for (const QString &endings : std::as_const(removal)) {
        QSqlQuery remove(user);
        remove.prepare(QStringLiteral("DELETE FROM imageformats WHERE endings=:endings"));
        remove.bindValue(QStringLiteral(":endings"), endings);
        if (!remove.exec())
            qWarning() << QStringLiteral("Error removing no longer used endings '%1':").arg(endings)
                       << remove.lastError().text();
    }

    return true;
}

} // namespace

namespace {

constexpr GYCFileFormats::Lib::Index imageLibraries[] = {
    GYCFileFormats::Lib::Qt,     GYCFileFormats::Lib::Resvg,    GYCFileFormats::Lib::LibVips,
    GYCFileFormats::Lib::Magick, GYCFileFormats::Lib::LibRaw,   GYCFileFormats::Lib::XCFTools,
    GYCFileFormats::Lib::DevIL,  GYCFileFormats::Lib::FreeImage,
};

bool inImageLists(const std::array<QStringList, GYCFileFormats::Lib::Count> &lists, const QString &key)
{
    return std::any_of(std::begin(imageLibraries), std::end(imageLibraries),
                       [&](GYCFileFormats::Lib::Index lib) { return lists[lib].contains(key); });
}

} // namespace

bool GYCFileFormats::isImageEnding(const QString &suffix) const
{
    return inImageLists(m_formats, suffix);
}

bool GYCFileFormats::isImageMimeType(const QString &mimeType) const
{
    return inImageLists(m_mimeTypes, mimeType);
}

bool GYCFileFormats::isTextMimeType(const QMimeType &mimeType) const
{
    const QString name = mimeType.name();
    if (name.startsWith(QLatin1String("text/")) || m_mimeTypes[Lib::Text].contains(name))
        return true;
    if (isImageMimeType(name))
        return false;
    return mimeType.inherits(QStringLiteral("text/plain"));
}

GYCFileFormats &GYCFileFormats::get()
{
    static GYCFileFormats instance(GYCConfigFiles::get().getFileFormatsDb(), QStringLiteral("imageformats"),
                                   KeepListsInCache | ReplaceDamaged);
    return instance;
}

QSqlDatabase GYCFileFormats::addSqliteConnection(const QString &name)
{
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE3")))
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE3"), name);
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    return {};
}

void GYCFileFormats::closeAndRemoveConnection(QSqlDatabase &db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

GYCFileFormats::GYCFileFormats(const QString &databasePath, const QString &connectionName, Options options)
    : m_databasePath(databasePath)
    , m_connectionName(connectionName)
    , m_options(options)
{
    // Unchanged since the last start: no SQLite at all.
    if (m_options.testFlag(KeepListsInCache) && restoreLists())
        return;
    readFromDatabase();
}

bool GYCFileFormats::ensureOpen()
{
    if (m_openTried)
        return m_db.isOpen();
    m_openTried = true;

    m_db = addSqliteConnection(m_connectionName);
    m_db.setDatabaseName(m_databasePath);

    QString error;
    bool damaged = false;
    if (QFileInfo::exists(m_databasePath) && openUsable(error, damaged))
        return true;

    // A damaged file is replaced once; a start goes on with the fresh one.
    if (damaged && m_options.testFlag(ReplaceDamaged)) {
        QString failure;
        if (replaceDamaged(failure) && openUsable(error, damaged))
            return true;
        if (!failure.isEmpty())
            qWarning().noquote() << "Unable to replace the damaged format database, which stays as it is:" << failure;
    }

    // A missing, unopenable or unreadable file: never create an empty one
    // at the configured path, use a read-only copy of the built-in one.
    qWarning() << "ERROR opening database:" << error;
    qWarning() << "Will load built-in read-only database of imageformats";
    m_readingBuiltin = openReadOnlyBuiltin();
    return m_readingBuiltin;
}

GYCFileFormats::~GYCFileFormats()
{
    closeAndRemoveConnection(m_db);
}

bool GYCFileFormats::openUsable(QString &error, bool &damaged)
{
    damaged = false;
    if (!m_db.open()) {
        error = m_db.lastError().text();
        return false;
    }
    // A file that opens is not yet a format database: it may be corrupt,
    // foreign or empty.
    error = formatTableProblem(m_db, damaged);
    if (error.isEmpty())
        return true;
    m_db.close();
    return false;
}

bool GYCFileFormats::openReadOnlyBuiltin()
{
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));

    QString failure;
    // A name of our own in the shared temporary folder, so that nobody can
    // put a file there for us to read.
    m_builtinCopy = std::make_unique<QTemporaryFile>(
        QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/imageformats_XXXXXX.db"));
    QFile builtin(builtinDatabase);
    if (!m_builtinCopy->open() || !builtin.open(QIODevice::ReadOnly)
        || m_builtinCopy->write(builtin.readAll()) != builtin.size() || !m_builtinCopy->flush()) {
        failure = QStringLiteral("ERROR copying read-only default database!");
    } else {
        m_builtinCopy->close();
        m_builtinCopy->setPermissions(m_builtinCopy->permissions() | QFileDevice::WriteOwner);
        m_db.setDatabaseName(m_builtinCopy->fileName());
        if (!m_db.open())
            failure = QStringLiteral("ERROR opening read-only default database!");
    }
    if (failure.isEmpty())
        return true;

    // A message box needs a widget application on its own thread.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QMessageBox::critical(nullptr, tr("ERROR getting default image formats"),
                              tr("Not even a read-only version of the database of default image formats could be opened.")
                                  + tr("Something went terribly wrong somewhere!"),
                              QMessageBox::Ok);
    }
    qCritical() << failure;
    QCoreApplication::quit();
    return false;
}

void GYCFileFormats::readFromDatabase()
{
    qDebug() << "";

    m_numFormats = 0;
    m_allFormats.clear();
    m_allMimeTypes.clear();
    m_count.fill(0);
    for (QStringList &list : m_formats)
        list.clear();
    for (QStringList &list : m_mimeTypes)
        list.clear();
    m_magick.clear();
    m_magickMimeType.clear();

    if (!ensureOpen())
        return;

    const QList<QByteArray> qtFormats = QImageReader::supportedImageFormats();
    const QMimeDatabase mimeDatabase;
    // What the libraries that tell it read here, for the formats whose
    // listed libraries read none of them (see below).
    QSet<QString> qtEndings;
    for (const QByteArray &name : qtFormats)
        qtEndings.insert(QString::fromLatin1(name).toLower());
    const std::optional<QSet<QString>> libVipsEndings = readableEndings(QStringLiteral("libvips"));
    const std::optional<QSet<QString>> devilEndings = readableEndings(QStringLiteral("devil"));

    // Taken before the read: a change while it runs makes these lists old.
    const QByteArray key = m_options.testFlag(KeepListsInCache) && !m_readingBuiltin ? listsKey() : QByteArray();

    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT * FROM imageformats ORDER BY description ASC")))
        return;

    while (query.next()) {
        const QString endings = query.value(QStringLiteral("endings")).toString();
        const QString mimetypes = query.value(QStringLiteral("mimetypes")).toString();
        const QString category = query.value(QStringLiteral("category")).toString();
        const QString imGmMagick = query.value(QStringLiteral("im_gm_magick")).toString();
        const QString qtFormatName = query.value(QStringLiteral("qt_formatname")).toString();
        const auto flag = [&query](const char *column) {
            return query.value(QString::fromLatin1(column)).toInt() != 0;
        };

        const QStringList bareEndings = endings.split(QLatin1Char(','));
        QStringList rowEndings = bareEndings;
        QStringList rowMimeTypes;
        if (!mimetypes.isEmpty()) {
            rowMimeTypes = mimetypes.split(QLatin1Char(','));
            for (const QString &name : std::as_const(rowMimeTypes))
                rowEndings << mimeDatabase.mimeTypeForName(name).globPatterns();
        }

        bool admitted = false;
        const auto admit = [&](int lib, const QStringList &endingsToAdd) {
            ++m_count[lib];
            m_formats[lib] << endingsToAdd;
            m_mimeTypes[lib] << rowMimeTypes;
            admitted = true;
        };

        const bool isMagick = flag("imagemagick");
        QStringList codecs = isMagick && !imGmMagick.isEmpty() ? readableCodecs(imGmMagick) : QStringList();
        bool magickAdmitted = isMagick && (imGmMagick.isEmpty() || !codecs.isEmpty());

        if (flag("qt") && qtFormats.contains(qtFormatName.toUtf8()))
            admit(Lib::Qt, rowEndings);
        if (flag("libvips"))
            admit(Lib::LibVips, rowEndings);
        if (magickAdmitted)
            admit(Lib::Magick, rowEndings);
        if (flag("libraw"))
            admit(Lib::LibRaw, rowEndings);
        if (flag("poppler"))
            admit(Lib::Poppler, rowEndings);
        if (flag("xcftools"))
            admit(Lib::XCFTools, rowEndings);
        if (flag("devil"))
            admit(Lib::DevIL, rowEndings);
        const bool isArchive = flag("archive");
        if (isArchive && category == QLatin1String("bok"))
            admit(Lib::EBook, rowEndings);
        if (isArchive && category != QLatin1String("bok"))
            admit(Lib::LibArchive, bareEndings);
        if (flag("video"))
            admit(Lib::Video, rowEndings);
        if (category == QLatin1String("txt"))
            admit(Lib::Text, rowEndings);
        if (category == QLatin1String("aud"))
            admit(Lib::Audio, rowEndings);

        // A picture format that none of its listed libraries reads here
        // (a Qt plug-in or an ImageMagick coder that this system lacks, a
        // library the program is built without) is read by those of the
        // program's libraries that name one of its endings as theirs: Qt's
        // readers and ImageMagick's coders by their format names, libvips's
        // and DevIL's loaders as the decoder process told. ImageMagick also
        // takes the row's own codec names that it reads.
        const bool listsPictureLibrary = flag("qt") || flag("resvg") || flag("libvips") || isMagick
                                         || flag("graphicsmagick") || flag("libraw") || flag("poppler")
                                         || flag("xcftools") || flag("devil") || flag("freeimage");
        if (!admitted && listsPictureLibrary) {
            QStringList readers;
            if (readsOneOf(qtEndings, bareEndings)) {
                admit(Lib::Qt, rowEndings);
                readers << QStringLiteral("Qt");
            }
            if (libVipsEndings && readsOneOf(*libVipsEndings, bareEndings)) {
                admit(Lib::LibVips, rowEndings);
                readers << QStringLiteral("libvips");
            }
            codecs = readableCodecs(imGmMagick);
            for (const QString &ending : bareEndings) {
                const QString coder = ending.trimmed().toUpper();
                if (readableCoders().contains(coder) && !codecs.contains(coder, Qt::CaseInsensitive))
                    codecs << coder;
            }
            if (!codecs.isEmpty()) {
                admit(Lib::Magick, rowEndings);
                magickAdmitted = true;
                readers << QStringLiteral("ImageMagick");
            }
            if (devilEndings && readsOneOf(*devilEndings, bareEndings)) {
                admit(Lib::DevIL, rowEndings);
                readers << QStringLiteral("DevIL");
            }
            if (!readers.isEmpty()) {
                qDebug().noquote() << "No library listed for" << endings << "reads it here, it goes to"
                                   << readers.join(QStringLiteral(", "));
            }
        }

        if (admitted)
            ++m_numFormats;

        if (magickAdmitted && !codecs.isEmpty()) {
            for (const QString &ending : std::as_const(rowEndings))
                appendToMap(m_magick, ending, codecs);
            for (const QString &name : std::as_const(rowMimeTypes))
                appendToMap(m_magickMimeType, name, codecs);
        }
    }

    for (int lib = 0; lib < Lib::Count; ++lib) {
        m_allFormats << m_formats[lib];
        m_allMimeTypes << m_mimeTypes[lib];
    }

    // The built-in copy stands in for a broken file, and a read that
    // broke off gave partial lists: nothing to keep.
    if (!key.isEmpty() && !query.lastError().isValid())
        storeLists(key);
}

QString GYCFileFormats::listsCacheFile() const
{
    return GYCConfigFiles::get().getCacheDir() + QStringLiteral("/fileformats-lists.bin");
}

// What the lists are made of besides the database: a change to any of it
// makes the kept lists useless.
QByteArray GYCFileFormats::listsKey() const
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    const auto identity = [&out](const QString &path) {
        const QFileInfo info(path);
        out << info.absoluteFilePath() << info.size() << info.lastModified().toMSecsSinceEpoch()
            << info.metadataChangeTime().toMSecsSinceEpoch();
    };
    out << GYCScriptsConfig::getVersion() << QByteArray(qVersion());
    identity(m_databasePath);
    // SQLite counts every change in its header (bytes 24 to 27), also one
    // that leaves the size and, on a coarse clock, the time as they were.
    QFile database(m_databasePath);
    if (database.open(QIODevice::ReadOnly))
        out << database.read(100).mid(24, 4);
    out << QImageReader::supportedImageFormats();
    for (const QString &mimeCache :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/mime.cache")))
        identity(mimeCache);
    out << QJsonDocument(GYCDecoderClient::facts()).toJson(QJsonDocument::Compact);
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256);
}

namespace {
// the layout of the kept lists; a new layout makes older files useless
constexpr quint32 listsLayout = 1;
} // namespace

bool GYCFileFormats::restoreLists()
{
    if (!QFileInfo::exists(m_databasePath))
        return false;
    QFile file(listsCacheFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 layout = 0;
    QByteArray key;
    in >> layout >> key;
    if (in.status() != QDataStream::Ok || layout != listsLayout || key != listsKey())
        return false;

    int numFormats = 0;
    QStringList allFormats;
    QStringList allMimeTypes;
    QList<int> count;
    QList<QStringList> formats;
    QList<QStringList> mimeTypes;
    QVariantMap magick;
    QVariantMap magickMimeType;
    in >> numFormats >> allFormats >> allMimeTypes >> count >> formats >> mimeTypes >> magick >> magickMimeType;
    if (in.status() != QDataStream::Ok || !in.atEnd() || count.size() != Lib::Count || formats.size() != Lib::Count
        || mimeTypes.size() != Lib::Count || numFormats <= 0) {
        qWarning() << "Ignoring the damaged list of formats" << file.fileName();
        return false;
    }

    m_numFormats = numFormats;
    m_allFormats = allFormats;
    m_allMimeTypes = allMimeTypes;
    for (int lib = 0; lib < Lib::Count; ++lib) {
        m_count[lib] = count.at(lib);
        m_formats[lib] = formats.at(lib);
        m_mimeTypes[lib] = mimeTypes.at(lib);
    }
    m_magick = magick;
    m_magickMimeType = magickMimeType;
    return true;
}

void GYCFileFormats::storeLists(const QByteArray &key) const
{
    if (m_numFormats <= 0)
        return;
    const QString target = listsCacheFile();
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << listsLayout << key << m_numFormats << m_allFormats << m_allMimeTypes
        << QList<int>(m_count.begin(), m_count.end()) << QList<QStringList>(m_formats.begin(), m_formats.end())
        << QList<QStringList>(m_mimeTypes.begin(), m_mimeTypes.end()) << m_magick << m_magickMimeType;
    if (!file.commit())
        qWarning() << "Unable to keep the list of formats in" << target;
}

void GYCFileFormats::validate()
{
    qDebug() << "";

    const GYCConfigFiles &files = GYCConfigFiles::get();
    const QString userPath = files.getFileFormatsDb();
    const QString referencePath = files.getCacheDir() + QStringLiteral("/glimmora_tmp.db");

    if (!QFileInfo::exists(userPath)) {
        if (QFile::copy(builtinDatabase, userPath))
            QFile::setPermissions(userPath, QFile::permissions(userPath) | QFileDevice::WriteOwner);
        else
            qWarning() << "Unable to (re-)create default imageformats database";
        return;
    }

    QSqlDatabase user = addSqliteConnection(QStringLiteral("validateimageformats"));
    user.setDatabaseName(userPath);
    if (!user.open())
        qWarning() << "Error opening database:" << user.lastError().text();

    QSqlDatabase reference = addSqliteConnection(QStringLiteral("imageformatsdefault"));
    if (!reference.isValid()) {
        qCritical() << "ERROR: SQLite driver not available. Available drivers are:"
                    << QSqlDatabase::drivers().join(QStringLiteral(","));
        qCritical() << "Glimmora cannot function without SQLite available.";
        closeAndRemoveConnection(user);
        QSqlDatabase::removeDatabase(QStringLiteral("imageformatsdefault"));
        QCoreApplication::quit();
        return;
    }

    // Both connections go, and the reference file with them, on every way out.
    const auto cleanUp = [&]() {
        closeAndRemoveConnection(reference);
        QFile referenceFile(referencePath);
        if (referenceFile.exists() && !referenceFile.remove())
            qWarning() << "ERROR: Unable to remove ref db:" << referenceFile.errorString();
        closeAndRemoveConnection(user);
    };

    if (QFileInfo::exists(referencePath) && !QFile::remove(referencePath))
        qWarning() << "Error removing old tmp file";
    // Without a fresh reference there is nothing to compare against: an old
    // or empty copy must never decide which of the user's rows go.
    if (!QFile::copy(builtinDatabase, referencePath)) {
        qWarning() << "Error copying default db to tmp file";
        cleanUp();
        return;
    }
    QFile::setPermissions(referencePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    reference.setDatabaseName(referencePath);
    if (!reference.open()) {
        qWarning() << "Error opening default database:" << reference.lastError().text();
        cleanUp();
        return;
    }
    QString error;
    if (countFormats(reference, &error) <= 0) {
        qWarning() << "Default database holds no formats:" << error;
        cleanUp();
        return;
    }

    // One transaction: quicker than a commit per row, and a run that has to
    // stop leaves the user's file as it was.
    user.transaction();
    if (reconcile(user, reference))
        user.commit();
    else
        user.rollback();
    cleanUp();
}
