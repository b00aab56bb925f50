#pragma once

#include <QMimeType>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariantMap>

#include <array>
#include <memory>

// Which file formats the program opens and which decoding library handles
// each: the format database ("fileformats.db", table "imageformats") read
// into one list of endings and one of MIME types per library, a total
// count, and the ImageMagick codec names by ending and by MIME type.
// A format goes to the lists of the libraries its row names that read it
// on this system; one that none of them reads goes to those of the
// program's libraries that say they read one of its endings (Qt's readers,
// ImageMagick's coders, libvips's and DevIL's loaders as the decoder
// process tells them).
//
// Built on the GUI thread; afterwards only read (also from the
// image-loading thread), so the getters need no lock.
class GYCFileFormats : public QObject
{
    Q_OBJECT

public:
    // The libraries, in the order in which the joined lists hold them.
    struct Lib {
        enum Index : int {
            Qt,
            Resvg,
            LibVips,
            Magick,
            LibRaw,
            Poppler,
            XCFTools,
            DevIL,
            FreeImage,
            LibArchive,
            Video,
            Libmpv,
            EBook,
            Text,
            Audio,
            Count
        };
    };

    // What an object does besides reading its database file.
    enum Option {
        NoOption = 0x0,
        // The lists read are also kept in the cache folder
        // ("fileformats-lists.bin"), and a later start takes them from there
        // without opening the database, as long as the database file, this
        // program, Qt's image readers, the MIME database and what the decoder
        // process told are the same.
        KeepListsInCache = 0x1,
        // A damaged file (not a database, no formats, no column that names a
        // row, a failed integrity check) is kept aside under a name that
        // says so, and a fresh copy of the built-in database takes its place,
        // with the enabled flags that can still be read from it. When the
        // fresh copy cannot be written the file stays as it is and the
        // built-in database is read instead, as for a file that cannot be
        // opened.
        ReplaceDamaged = 0x2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    static GYCFileFormats &get();

    // Opens the database file at databasePath through a connection of the
    // given name and reads it; get() uses the user's file and the
    // connection "imageformats", with both options.
    GYCFileFormats(const QString &databasePath, const QString &connectionName, Options options = NoOption);
    ~GYCFileFormats() override;

    void readFromDatabase();
    Q_INVOKABLE void readDatabase() { readFromDatabase(); }

    // Brings the user's format database in line with the built-in one,
    // keeping the user's choice of "enabled". Changes the file only: the
    // lists stay as read until the next start.
    void validate();

    Q_INVOKABLE int getNumFormats() const { return m_numFormats; }

    // Whether a lower-case ending, or a MIME type, is in the list of a
    // library that decodes pictures (Qt, Resvg, LibVips, Magick, LibRaw,
    // XCFTools, DevIL, FreeImage).
    bool isImageEnding(const QString &suffix) const;
    bool isImageMimeType(const QString &mimeType) const;
    // Whether a file of this MIME type is text to be read: a "text/" type,
    // one of the text list, or one that is text/plain underneath (scripts
    // and sources: application/x-perl, application/x-m4, ...) unless it is
    // a picture's (SVG, PostScript).
    bool isTextMimeType(const QMimeType &mimeType) const;
    Q_INVOKABLE QStringList getAllFormats() const { return m_allFormats; }
    Q_INVOKABLE QStringList getAllMimeTypes() const { return m_allMimeTypes; }

    Q_INVOKABLE int getNumFormatsQt() const { return m_count[Lib::Qt]; }
    Q_INVOKABLE QStringList getAllFormatsQt() const { return m_formats[Lib::Qt]; }
    Q_INVOKABLE QStringList getAllMimeTypesQt() const { return m_mimeTypes[Lib::Qt]; }
    Q_INVOKABLE int getNumFormatsResvg() const { return m_count[Lib::Resvg]; }
    Q_INVOKABLE QStringList getAllFormatsResvg() const { return m_formats[Lib::Resvg]; }
    Q_INVOKABLE QStringList getAllMimeTypesResvg() const { return m_mimeTypes[Lib::Resvg]; }
    Q_INVOKABLE int getNumFormatsLibVips() const { return m_count[Lib::LibVips]; }
    Q_INVOKABLE QStringList getAllFormatsLibVips() const { return m_formats[Lib::LibVips]; }
    Q_INVOKABLE QStringList getAllMimeTypesLibVips() const { return m_mimeTypes[Lib::LibVips]; }
    Q_INVOKABLE int getNumFormatsMagick() const { return m_count[Lib::Magick]; }
    Q_INVOKABLE QStringList getAllFormatsMagick() const { return m_formats[Lib::Magick]; }
    Q_INVOKABLE QStringList getAllMimeTypesMagick() const { return m_mimeTypes[Lib::Magick]; }
    Q_INVOKABLE int getNumFormatsLibRaw() const { return m_count[Lib::LibRaw]; }
    Q_INVOKABLE QStringList getAllFormatsLibRaw() const { return m_formats[Lib::LibRaw]; }
    Q_INVOKABLE QStringList getAllMimeTypesLibRaw() const { return m_mimeTypes[Lib::LibRaw]; }
    Q_INVOKABLE int getNumFormatsPoppler() const { return m_count[Lib::Poppler]; }
    Q_INVOKABLE QStringList getAllFormatsPoppler() const { return m_formats[Lib::Poppler]; }
    Q_INVOKABLE QStringList getAllMimeTypesPoppler() const { return m_mimeTypes[Lib::Poppler]; }
    Q_INVOKABLE int getNumFormatsXCFTools() const { return m_count[Lib::XCFTools]; }
    Q_INVOKABLE QStringList getAllFormatsXCFTools() const { return m_formats[Lib::XCFTools]; }
    Q_INVOKABLE QStringList getAllMimeTypesXCFTools() const { return m_mimeTypes[Lib::XCFTools]; }
    Q_INVOKABLE int getNumFormatsDevIL() const { return m_count[Lib::DevIL]; }
    Q_INVOKABLE QStringList getAllFormatsDevIL() const { return m_formats[Lib::DevIL]; }
    Q_INVOKABLE QStringList getAllMimeTypesDevIL() const { return m_mimeTypes[Lib::DevIL]; }
    Q_INVOKABLE int getNumFormatsFreeImage() const { return m_count[Lib::FreeImage]; }
    Q_INVOKABLE QStringList getAllFormatsFreeImage() const { return m_formats[Lib::FreeImage]; }
    Q_INVOKABLE QStringList getAllMimeTypesFreeImage() const { return m_mimeTypes[Lib::FreeImage]; }
    Q_INVOKABLE int getNumFormatsLibArchive() const { return m_count[Lib::LibArchive]; }
    Q_INVOKABLE QStringList getAllFormatsLibArchive() const { return m_formats[Lib::LibArchive]; }
    Q_INVOKABLE QStringList getAllMimeTypesLibArchive() const { return m_mimeTypes[Lib::LibArchive]; }
    Q_INVOKABLE int getNumFormatsVideo() const { return m_count[Lib::Video]; }
    Q_INVOKABLE QStringList getAllFormatsVideo() const { return m_formats[Lib::Video]; }
    Q_INVOKABLE QStringList getAllMimeTypesVideo() const { return m_mimeTypes[Lib::Video]; }
    Q_INVOKABLE int getNumFormatsLibmpv() const { return m_count[Lib::Libmpv]; }
    Q_INVOKABLE QStringList getAllFormatsLibmpv() const { return m_formats[Lib::Libmpv]; }
    Q_INVOKABLE QStringList getAllMimeTypesLibmpv() const { return m_mimeTypes[Lib::Libmpv]; }
    Q_INVOKABLE int getNumFormatsEBook() const { return m_count[Lib::EBook]; }
    Q_INVOKABLE QStringList getAllFormatsEBook() const { return m_formats[Lib::EBook]; }
    Q_INVOKABLE QStringList getAllMimeTypesEBook() const { return m_mimeTypes[Lib::EBook]; }
    Q_INVOKABLE int getNumFormatsText() const { return m_count[Lib::Text]; }
    Q_INVOKABLE QStringList getAllFormatsText() const { return m_formats[Lib::Text]; }
    Q_INVOKABLE QStringList getAllMimeTypesText() const { return m_mimeTypes[Lib::Text]; }
    Q_INVOKABLE int getNumFormatsAudio() const { return m_count[Lib::Audio]; }
    Q_INVOKABLE QStringList getAllFormatsAudio() const { return m_formats[Lib::Audio]; }
    Q_INVOKABLE QStringList getAllMimeTypesAudio() const { return m_mimeTypes[Lib::Audio]; }

    Q_INVOKABLE QVariantMap getMagick() const { return m_magick; }
    Q_INVOKABLE QVariantMap getMagickMimeType() const { return m_magickMimeType; }

private:
    // A connection of the SQLite driver ("QSQLITE3" preferred); an invalid
    // handle when no SQLite driver is there.
    static QSqlDatabase addSqliteConnection(const QString &name);
    static void closeAndRemoveConnection(QSqlDatabase &db);

    // Opens the database when not yet done: the user's file, else the
    // built-in copy. False when neither could be opened.
    bool ensureOpen();
    // Opens the file and makes sure it is a format database; damaged tells
    // a file whose content is to blame from one that could not be read for
    // another reason (busy, not readable), which is left alone.
    bool openUsable(QString &error, bool &damaged);
    bool openReadOnlyBuiltin();
    // Keeps the damaged file aside and puts a fresh copy of the built-in
    // database in its place (see ReplaceDamaged); false, with why, when the
    // file is left as it was.
    bool replaceDamaged(QString &failure);
    // The lists as a start that keeps them finds them in the cache folder.
    QString listsCacheFile() const;
    QByteArray listsKey() const;
    bool restoreLists();
    // Keeps the lists under key, as listsKey() was when they were read.
    void storeLists(const QByteArray &key) const;

    const QString m_databasePath;
    const QString m_connectionName;
    const Options m_options;
    bool m_openTried = false;
    bool m_readingBuiltin = false;
    QSqlDatabase m_db;
    // The read-only copy of the built-in database, when the user's file
    // cannot be used; removed with this object.
    std::unique_ptr<QTemporaryFile> m_builtinCopy;

    int m_numFormats = 0;
    QStringList m_allFormats;
    QStringList m_allMimeTypes;

    std::array<int, Lib::Count> m_count{};
    std::array<QStringList, Lib::Count> m_formats;
    std::array<QStringList, Lib::Count> m_mimeTypes;

    QVariantMap m_magick;
    QVariantMap m_magickMimeType;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GYCFileFormats::Options)
