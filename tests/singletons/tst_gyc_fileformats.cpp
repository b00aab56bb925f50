/*
 * Tests the file-format catalogue: the shipped SQLite table of formats, the per-library ending and
 * MIME lists that GYCFileFormats builds from it, its cached copy of those lists, and validate(),
 * which reconciles the user's database with the built-in one. Raw SQL checks go through the local
 * Db helper, each instance with its own uniquely named connection that it removes on destruction.
 * initTestCase builds the shared m_formats from the built-in database; most list tests read it,
 * and rebuildGivesTheSame rereads it. Other tests make throwaway databases in temporary folders,
 * and the validate tests replace the user database in the config folder before each run.
 */
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"

#include "gytesthelper.h"

#include <QDir>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <tuple>

namespace {

// Path fixed at build time by the GY_BUILT_FORMATS_DB macro; every expected count below is about
// this file.
const QString builtDb = QStringLiteral(GY_BUILT_FORMATS_DB);

// Turns "a; b,c; d" into {"a", "b,c", "d"}: semicolons separate rows, commas stay inside a row's
// endings, and each part is trimmed.
QStringList split(const char *semicolonList)
{
    QStringList out;
    for (const QString &part : QString::fromLatin1(semicolonList).split(QLatin1Char(';')))
        out << part.trimmed();
    return out;
}

// A connection of the test's own to a database file, gone with the object.
class Db
{
public:
    // The counter gives each Db a distinct connection name, so two open at once, as in
    // readersOfUnreadFormats, do not replace each other. The open result is not checked here; a
    // failed open shows up later as failing queries.
    explicit Db(const QString &path)
        : m_name(QStringLiteral("test_%1").arg(++s_counter))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.open();
    }
    // The handle is dropped before removeDatabase, since Qt warns about removing a connection that
    // a QSqlDatabase object still refers to.
    ~Db()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    // QVERIFY2 returns from this helper only, so the caller goes on after a failed statement,
    // though the failure is recorded for the test.
    void exec(const QString &sql)
    {
        QSqlQuery query(m_db);
        QVERIFY2(query.exec(sql), qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
    }
    // A failing statement gives a warning and an empty list. Each row holds the values in select
    // order.
    QList<QVariantList> rows(const QString &sql)
    {
        QList<QVariantList> out;
        QSqlQuery query(m_db);
        if (!query.exec(sql)) {
            qWarning() << sql << query.lastError().text();
            return out;
        }
        while (query.next()) {
            QVariantList row;
            for (int c = 0; c < query.record().count(); ++c)
                row << query.value(c);
            out << row;
        }
        return out;
    }
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant value(const QString &sql)
    {
        const QList<QVariantList> r = rows(sql);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    QStringList column(const QString &sql)
    {
        QStringList out;
        for (const QVariantList &row : rows(sql))
            out << row.value(0).toString();
        return out;
    }

private:
    // Shared by all Db objects in the process and only ever increased.
    static inline int s_counter = 0;
    QString m_name;
    QSqlDatabase m_db;
};

// Gives the first ending of each matching row in description order; "jpeg,jpg,jpe,jif" yields
// "jpeg". The condition is pasted in as SQL, so callers pass a complete WHERE clause.
QStringList firstEndings(Db &db, const QString &where)
{
    QStringList out;
    for (const QString &endings : db.column(QStringLiteral("SELECT endings FROM imageformats WHERE %1 ORDER BY description ASC").arg(where)))
        out << endings.section(QLatin1Char(','), 0, 0);
    return out;
}

} // namespace

class TestFileFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // the built-in data
    void columns();
    void totals();
    void categories_data();
    void categories();
    void flagLists_data();
    void flagLists();
    void tellingRows();
    void rowIntegrity();

    // the lists read from it
    void libraryCounts();
    void globPatterns();
    void joinedListsKeepDuplicates();
    void codecMaps();
    void rebuildGivesTheSame();
    void unusableDatabaseFallsBack_data();
    void unusableDatabaseFallsBack();
    void keptListsSpareTheDatabase();
    void readersOfUnreadFormats_data();
    void readersOfUnreadFormats();

    // reconciliation
    void validateRestoresRowsAndKeepsEnabled();
    void validateAddsMissingColumns();
    void validateRecreatesMissingFile();

private:
    QString userDb() const { return GYCConfigFiles::get().getFileFormatsDb(); }
    void resetUserDb();
    void runValidate();

    // Built once in initTestCase from the built-in database under the connection name
    // imageformats, and the reference that later tests compare against.
    std::unique_ptr<GYCFileFormats> m_formats;
};

void TestFileFormats::initTestCase()
{
    QVERIFY(QFileInfo::exists(builtDb));
    QVERIFY(QDir().mkpath(GYCConfigFiles::get().getConfigDir()));
    // The cache folder must exist for the kept-lists file and for the temporary database that
    // validate uses.
    QVERIFY(QDir().mkpath(GYCConfigFiles::get().getCacheDir()));
    m_formats = std::make_unique<GYCFileFormats>(builtDb, QStringLiteral("imageformats"));
}

void TestFileFormats::columns()
{
    Db db(builtDb);
    QStringList got;
    // table_info rows carry the name in column 1 and the declared type in column 2, so each entry
    // reads like "endings TEXT", in table column order.
    for (const QVariantList &row : db.rows(QStringLiteral("PRAGMA table_info(imageformats)")))
        got << row.value(1).toString() + QLatin1Char(' ') + row.value(2).toString();
    const QStringList expected = {
        "endings TEXT",       "uniqueid INTEGER",   "mimetypes TEXT",       "description TEXT",  "category TEXT",
        "enabled INTEGER",    "qt INTEGER",         "resvg INTEGER",        "libvips INTEGER",   "imagemagick INTEGER",
        "graphicsmagick INTEGER", "libraw INTEGER", "poppler INTEGER",      "xcftools INTEGER",  "devil INTEGER",
        "freeimage INTEGER",  "archive INTEGER",    "video INTEGER",        "libmpv INTEGER",    "im_gm_magick TEXT",
        "qt_formatname TEXT"};
    QCOMPARE(got, expected);
    // endings and uniqueid are NOT NULL UNIQUE
    const QString schema = db.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='imageformats'")).toString();
    QVERIFY(schema.contains(QLatin1String("endings TEXT NOT NULL UNIQUE")));
    QVERIFY(schema.contains(QLatin1String("uniqueid INTEGER NOT NULL UNIQUE")));
}

void TestFileFormats::totals()
{
    Db db(builtDb);
    // One row of totals: the row count, the number of rows with each flag set, and the rows with
    // an empty MIME list, since summing a comparison counts the rows where it holds.
    const QVariantList sums = db.rows(QStringLiteral(
        "SELECT count(*),sum(enabled),sum(qt),sum(resvg),sum(libvips),sum(imagemagick),sum(graphicsmagick),"
        "sum(libraw),sum(poppler),sum(xcftools),sum(devil),sum(freeimage),sum(archive),sum(video),sum(libmpv),"
        "sum(mimetypes = '') FROM imageformats")).value(0);
    QVariantList expected;
    // In select order: 167 rows, 146 enabled, 68 with qt, and so on, ending with 82 rows that have
    // no MIME types.
    for (int n : {167, 146, 68, 1, 15, 100, 63, 23, 3, 1, 26, 31, 6, 13, 22, 82})
        expected << n;
    // The sizes are checked first so the loop cannot index past the expected list.
    QCOMPARE(sums.size(), expected.size());
    for (int i = 0; i < sums.size(); ++i)
        QCOMPARE(sums.at(i).toInt(), expected.at(i).toInt());
}

void TestFileFormats::categories_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("endings");
    // Each list is every row of the category, given by its endings column and ordered by
    // description, which is why the entries are not alphabetical.
    QTest::newRow("img") << "img" << split(
        "aai; ai; apng; ari; avif,avifs; avs,x,mbfavs; dng; psd,psb,psdt; asf; pix,als,alias; ani; icns; bmp,dib; bpg; "
        "cals,ct1,ct2,ct3,ct4,c4,cal,nif,ras; cur; crw,crr,cr2,cr3; bay; cube; sixel; dic,dcm; dpx; dds; djvu,djv; "
        "cut,pal; pes; erf; cg3,g3; cg4,g4; fits,fit,fts; fl32; raf; gif; xcf; gpr; rgbe,hdr,rad; heif,heic; 3fr; ftx; "
        "iff; lbm; jbig,jbg,bie; pgx; jng; jxl; jpeg2000,j2k,jp2,jpc,jpx; jxr,hdp,wdp; jpeg,jpg,jpe,jif; koa,gg,gig,kla; "
        "viff,xv; dcr,kdc,drf,k25,dcs,dc2; kra; rgf; mos; raw,rwl; pxn; mat; mng; mtv,pic; mpc; mvg; miff,mif; mef; ico; "
        "mdc; dfont; nef,nrw; bmq; orf; otb; exr; ora; otf,otc,ttf,ttc; pbm; pcx; art; pgm; png; ppm,pnm; tim; pdb; "
        "palm; rw2; pef,ptx; picon; cap,eip,liq; pcd,pcds; pam; pfm; phm; pfb,pfm,afm,inf,pfa,ofm; ptiff,ptif; "
        "pict,pct,pic; qoi; rgba,rgb,sgi,bw; sun,ras,sr,im1,im24,im32,im8,rast,rs,scr; svg,svgz; srw; sct,ch,ct; "
        "sfw,alb,pwm,pwp; hrz; pic; srf,mrw,sr2,arq; arw; tga,icb,vda,vst; tiff,tif; ttf; rle; vicar,vic,img; vtf; "
        "webp; rla; wmf,wmz,apm; wbmp; wpg; xbm,bm; xpm,pm; xwd; p7; dcx; scr; ff");
    QTest::newRow("vid") << "vid" << split(
        "3gp,3g2; amv; avi; flv,f4v; mp4,m4v; mts,m2ts,ts; mpg,mp2,mpeg,mpe,mpv,m2v; mxf; mkv; mov,qt; rm; ogv; vob; "
        "webm; wmv");
    QTest::newRow("aud") << "aud" << split("aac,m4a,m4b; flac; mp3,mpga,bit; wav; wma; ogg");
    QTest::newRow("txt") << "txt" << split(
        "yaml,yml; desktop; json; js; tex; php; rtf; sql; sh,bash,fsh; txt; troff,t,man; html,xml,xhtml");
    QTest::newRow("doc") << "doc" << split("epi; ept; ps,ps2,ps3; eps,epsf,epsi; pdf");
    QTest::newRow("pac") << "pac" << split("7z; cb7,cbr,cbt,cbz; rar; tar; zip");
    QTest::newRow("bok") << "bok" << split("epub");
    // The url row differs from the txt row's "html,xml,xhtml" by holding htm instead of xml.
    QTest::newRow("url") << "url" << split("html,htm,xhtml");
}

void TestFileFormats::categories()
{
    QFETCH(QString, category);
    QFETCH(QStringList, endings);
    Db db(builtDb);
    QCOMPARE(db.column(QStringLiteral("SELECT endings FROM imageformats WHERE category='%1' ORDER BY description ASC")
                           .arg(category)),
             endings);
}

void TestFileFormats::flagLists_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("rows");
    // Rows are named by their first ending only, in description order. The qt list has 68 entries,
    // matching the qt total in totals.
    QTest::newRow("qt") << "qt"
                        << "avif, dng, psd, aac, ani, icns, bmp, cur, crw, bay, dds, eps, erf, flac, raf, gif, xcf, "
                           "rgbe, heif, 3fr, jxl, jpeg2000, jxr, jpeg, dcr, kra, mos, raw, pxn, mng, mp3, mef, ico, "
                           "mdc, nef, bmq, orf, exr, ora, pbm, pcx, pdf, pgm, png, ppm, rw2, pef, cap, pfm, phm, qoi, "
                           "rgba, sun, svg, srw, sct, pic, srf, arw, tga, tiff, webp, wav, wma, wbmp, xbm, xpm, ogg";
    QTest::newRow("libvips") << "libvips"
                             << "fits, gif, rgbe, heif, jpeg2000, jpeg, exr, pbm, pgm, png, ppm, pfm, svg, tiff, webp";
    QTest::newRow("imagemagick")
        << "imagemagick"
        << "aai, ai, apng, avif, avs, dng, epi, ept, ps, psd, pix, bmp, bpg, cals, cur, crw, cube, sixel, dic, dpx, "
           "dds, djvu, cut, eps, pes, cg3, cg4, fits, fl32, raf, gif, xcf, rgbe, heif, iff, jbig, pgx, jng, jxl, "
           "jpeg2000, jpeg, viff, dcr, rgf, mat, mng, mtv, mpc, mvg, miff, ico, dfont, orf, otb, exr, ora, otf, pbm, "
           "pcx, art, pgm, png, ppm, tim, pdb, palm, pef, picon, pcd, pam, pfm, phm, pfb, ptiff, pict, qoi, rgba, "
           "sun, svg, sct, sfw, hrz, srf, arw, tga, tiff, ttf, rle, vicar, webp, rla, wmf, wbmp, wpg, xbm, xpm, xwd, "
           "dcx, scr, ff";
    QTest::newRow("libraw") << "libraw"
                            << "ari, dng, crw, bay, erf, raf, gpr, 3fr, dcr, mos, raw, pxn, mef, mdc, nef, bmq, orf, "
                               "rw2, pef, cap, srw, srf, arw";
    QTest::newRow("poppler") << "poppler" << "ps, eps, pdf";
    QTest::newRow("xcftools") << "xcftools" << "xcf";
    QTest::newRow("devil") << "devil"
                           << "psd, pix, icns, bmp, cur, dic, dds, cut, fits, gif, rgbe, ftx, iff, lbm, jpeg2000, "
                              "jpeg, ico, pbm, pgm, png, ppm, pcd, rgba, tga, tiff, vtf";
    QTest::newRow("archive") << "archive" << "7z, cb7, epub, rar, tar, zip";
    QTest::newRow("video") << "video" << "3gp, amv, asf, avi, flv, mp4, mpg, mkv, mov, ogv, vob, webm, wmv";
}

void TestFileFormats::flagLists()
{
    QFETCH(QString, flag);
    QFETCH(QString, rows);
    Db db(builtDb);
    // Split on ", " to match the list that firstEndings returns.
    QCOMPARE(firstEndings(db, flag + QStringLiteral("=1")), rows.split(QStringLiteral(", ")));
}

void TestFileFormats::tellingRows()
{
    Db db(builtDb);
    // Renders the first row with these endings as all 21 columns joined by "|", in table order, so
    // one string fixes every field. NULL and empty text both render as nothing.
    const auto row = [&db](const QString &endings) {
        QStringList fields;
        for (const QVariant &v : db.rows(QStringLiteral("SELECT * FROM imageformats WHERE endings='%1'").arg(endings)).value(0))
            fields << v.toString();
        return fields.join(QLatin1Char('|'));
    };
    // After the category come enabled and then the 13 library flags in column order; here enabled,
    // qt, libvips, imagemagick, graphicsmagick, devil and freeimage are 1. The codec names and Qt
    // format name follow.
    QCOMPARE(row("jpeg,jpg,jpe,jif"), QStringLiteral("jpeg,jpg,jpe,jif|11485|image/jpeg|JPEG: Joint Photographic Experts Group JFIF format|img|1|1|0|1|1|1|0|0|0|1|1|0|0|0|JPEG,JPE,JPG,JPS,PJPEG|jpeg"));
    QCOMPARE(row("avif,avifs"), QStringLiteral("avif,avifs|66696|image/avif,image/avif-sequence|AVIF: AV1 Image File Format|img|1|1|0|0|1|1|0|0|0|0|0|0|0|0||avif"));
    QCOMPARE(row("xcf"), QStringLiteral("xcf|16443|image/x-xcf|Gimp XCF|img|1|1|0|0|1|1|0|0|1|0|0|0|0|0|XCF|xcf"));
    // The comic row has no MIME types, codec names or Qt format name, hence the empty fields.
    QCOMPARE(row("cb7,cbr,cbt,cbz"), QStringLiteral("cb7,cbr,cbt,cbz|11223||Comic book archive|pac|1|0|0|0|0|0|0|0|0|0|0|1|0|0||"));
    QCOMPARE(row("epub"), QStringLiteral("epub|45132|application/epub+zip|Electronic Publication (EPUB)|bok|1|0|0|0|0|0|0|0|0|0|0|1|0|0||"));
    QCOMPARE(row("pdf"), QStringLiteral("pdf|54321|application/pdf,application/x-pdf,application/x-bzpdf,application/x-gzpdf|PDF: Adobe Portable Document Format|doc|0|1|0|0|0|0|0|1|0|0|0|0|0|0||pdf"));
    QCOMPARE(row("mp4,m4v"), QStringLiteral("mp4,m4v|56478|video/mp4|MP4: MPEG-4 Part 14|vid|0|0|0|0|0|0|0|0|0|0|0|0|1|1||"));
    QCOMPARE(row("mp3,mpga,bit"), QStringLiteral("mp3,mpga,bit|33243|audio/mpeg,audio/MPA,audio/mpa-robust|MP3|aud|1|1|0|0|0|0|0|0|0|0|0|0|0|1||"));
    QCOMPARE(row("json"), QStringLiteral("json|11445|application/json|JSON file|txt|1|0|0|0|0|0|0|0|0|0|0|0|0|0||"));
    QCOMPARE(row("html,htm,xhtml"), QStringLiteral("html,htm,xhtml|11266|text/html|HTML (Hypertext Markup Language|url|1|0|0|0|0|0|0|0|0|0|0|0|0|0||"));
}

void TestFileFormats::rowIntegrity()
{
    Db db(builtDb);
    // five-digit, unique identifiers
    QCOMPARE(db.value(QStringLiteral("SELECT count(DISTINCT uniqueid) FROM imageformats WHERE uniqueid BETWEEN 11111 AND 99999")).toInt(), 167);
    // no empty or blank ending
    for (const QString &endings : db.column(QStringLiteral("SELECT endings FROM imageformats"))) {
        // Each comma-separated ending must be non-blank, already trimmed and lower-case.
        for (const QString &part : endings.split(QLatin1Char(',')))
            QVERIFY2(!part.trimmed().isEmpty() && part == part.trimmed().toLower(), qPrintable(endings));
    }
    // disabled: every video and document row, and cg4
    QCOMPARE(firstEndings(db, QStringLiteral("enabled=0")),
             firstEndings(db, QStringLiteral("category IN ('vid','doc') OR endings='cg4,g4'")));
    // the rows that enter no list
    QCOMPARE(db.column(QStringLiteral("SELECT endings FROM imageformats WHERE qt+libvips+imagemagick+libraw+poppler+xcftools+devil+archive+video=0 AND category NOT IN ('txt','aud') ORDER BY endings")),
             QStringList({"html,htm,xhtml", "koa,gg,gig,kla", "mts,m2ts,ts", "mxf", "p7", "rm"}));
    // ImageMagick rows without codec names
    QCOMPARE(firstEndings(db, QStringLiteral("imagemagick=1 AND im_gm_magick=''")), QStringList({"ai", "avif", "iff"}));
    // audio rows carry the qt flag but no Qt format name
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM imageformats WHERE category='aud' AND qt=1 AND qt_formatname=''")).toInt(), 6);
    // The same count without the category filter, so the six audio rows are the only qt rows
    // without a Qt format name.
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM imageformats WHERE qt=1 AND qt_formatname=''")).toInt(), 6);
}

void TestFileFormats::libraryCounts()
{
    const GYCFileFormats &f = *m_formats;
    // JPEG XL, which neither Qt nor ImageMagick reads here, goes to
    // libvips, Softimage's PIC for the same reason to DevIL
    QCOMPARE(f.getNumFormatsLibVips(), 16);
    QCOMPARE(f.getNumFormatsLibRaw(), 23);
    QCOMPARE(f.getNumFormatsPoppler(), 3);
    QCOMPARE(f.getNumFormatsXCFTools(), 1);
    // DevIL's 27 is its 26 flagged rows plus PIC. LibArchive's 5 is its six archive rows less
    // epub, which is counted as the one e-book instead.
    QCOMPARE(f.getNumFormatsDevIL(), 27);
    QCOMPARE(f.getNumFormatsLibArchive(), 5);
    QCOMPARE(f.getNumFormatsEBook(), 1);
    QCOMPARE(f.getNumFormatsVideo(), 13);
    QCOMPARE(f.getNumFormatsText(), 12);
    QCOMPARE(f.getNumFormatsAudio(), 6);
    // Rows flagged for resvg, FreeImage or libmpv (1, 31 and 22 in the table) add nothing to those
    // lists here.
    for (int n : {f.getNumFormatsResvg(), f.getNumFormatsFreeImage(), f.getNumFormatsLibmpv()})
        QCOMPARE(n, 0);
    QVERIFY(f.getAllFormatsResvg().isEmpty() && f.getAllFormatsFreeImage().isEmpty() && f.getAllFormatsLibmpv().isEmpty());

    // Qt and Magick depend on the installed plug-ins and coders.
    QVERIFY(f.getNumFormatsQt() > 0 && f.getNumFormatsQt() <= 68);
    // The upper bounds are the flag totals from totals, 68 for qt and 100 for imagemagick.
    QVERIFY(f.getNumFormatsMagick() > 0 && f.getNumFormatsMagick() <= 100);
    QVERIFY(f.getAllFormatsQt().contains(QStringLiteral("png")));
    // jpg is in the Qt list exactly when an installed Qt reader reports jpeg.
    QVERIFY(f.getAllFormatsQt().contains(QStringLiteral("jpg")) == QImageReader::supportedImageFormats().contains("jpeg"));
    // audio rows have no Qt format name, so never enter the Qt list
    QVERIFY(!f.getAllFormatsQt().contains(QStringLiteral("mp3")));
    QVERIFY(f.getAllFormatsAudio().contains(QStringLiteral("mp3")));
    // xcf is named by Qt only through a plug-in that is not installed here
    QCOMPARE(f.getAllFormatsQt().contains(QStringLiteral("xcf")), QImageReader::supportedImageFormats().contains("xcf"));

    // every row admitted anywhere counts once; the six that enter no list do not
    QVERIFY(f.getNumFormats() <= 167 - 6);
    // 167 rows less the six that enter no list gives at most 161. The lower bound, 161 - 68 = 93,
    // still holds if every Qt-flagged row is left out.
    QVERIFY(f.getNumFormats() >= 167 - 6 - 68);
}

void TestFileFormats::globPatterns()
{
    const GYCFileFormats &f = *m_formats;
    const QMimeDatabase mimes;
    // The expected run is the row's own endings, then the glob patterns of its two MIME types as
    // the system MIME database gives them.
    QStringList bmp = {QStringLiteral("bmp"), QStringLiteral("dib")};
    bmp << mimes.mimeTypeForName(QStringLiteral("image/bmp")).globPatterns()
        << mimes.mimeTypeForName(QStringLiteral("image/x-ms-bmp")).globPatterns();
    QVERIFY(bmp.contains(QStringLiteral("*.bmp")));
    const QStringList devil = f.getAllFormatsDevIL();
    const qsizetype at = devil.indexOf(QStringLiteral("bmp"));
    QVERIFY(at >= 0);
    // The row's entries must sit together, in that order, inside the DevIL list.
    QCOMPARE(devil.mid(at, bmp.size()), bmp);

    // archives get bare endings only, e-books their glob patterns too
    QCOMPARE(f.getAllFormatsLibArchive(),
             QStringList({"7z", "cb7", "cbr", "cbt", "cbz", "rar", "tar", "zip"}));
    // Archive MIME types are kept although the archive ending list carries no glob patterns.
    QVERIFY(f.getAllMimeTypesLibArchive().contains(QStringLiteral("application/zip")));
    QVERIFY(f.getAllFormatsEBook().contains(QStringLiteral("epub")));
    QVERIFY(f.getAllFormatsEBook().contains(QStringLiteral("*.epub")));
    QCOMPARE(f.getAllMimeTypesEBook(), QStringList({"application/epub+zip"}));
}

void TestFileFormats::joinedListsKeepDuplicates()
{
    const GYCFileFormats &f = *m_formats;
    const QStringList all = f.getAllFormats();
    int listsWithJpg = 0;
    // Counts the image libraries whose list has jpg; the joined list must hold jpg once for each,
    // so joining keeps duplicates.
    for (const QStringList &list : {f.getAllFormatsQt(), f.getAllFormatsLibVips(), f.getAllFormatsMagick(), f.getAllFormatsDevIL()})
        listsWithJpg += list.contains(QStringLiteral("jpg")) ? 1 : 0;
    QVERIFY(listsWithJpg >= 3);
    QCOMPARE(all.count(QStringLiteral("jpg")), listsWithJpg);
    // The sun and cals rows both list ras, so when ImageMagick takes both rows its list holds ras
    // twice.
    if (f.getAllFormatsMagick().contains(QStringLiteral("sun")) && f.getAllFormatsMagick().contains(QStringLiteral("cals")))
        QCOMPARE(f.getAllFormatsMagick().count(QStringLiteral("ras")), 2);
    // "html" only from the text row: the web-page row enters no list
    QCOMPARE(all.count(QStringLiteral("html")), 1);
    QVERIFY(!all.contains(QStringLiteral("htm")));

    // the joined lists follow the library order
    QStringList joined;
    QStringList joinedMime;
    // Joined in this fixed library order; the comparison below fails if getAllFormats joins in any
    // other order.
    for (const QStringList &list : {f.getAllFormatsQt(), f.getAllFormatsResvg(), f.getAllFormatsLibVips(), f.getAllFormatsMagick(),
                                    f.getAllFormatsLibRaw(), f.getAllFormatsPoppler(), f.getAllFormatsXCFTools(), f.getAllFormatsDevIL(),
                                    f.getAllFormatsFreeImage(), f.getAllFormatsLibArchive(), f.getAllFormatsVideo(), f.getAllFormatsLibmpv(),
                                    f.getAllFormatsEBook(), f.getAllFormatsText(), f.getAllFormatsAudio()})
        joined << list;
    for (const QStringList &list : {f.getAllMimeTypesQt(), f.getAllMimeTypesResvg(), f.getAllMimeTypesLibVips(), f.getAllMimeTypesMagick(),
                                    f.getAllMimeTypesLibRaw(), f.getAllMimeTypesPoppler(), f.getAllMimeTypesXCFTools(), f.getAllMimeTypesDevIL(),
                                    f.getAllMimeTypesFreeImage(), f.getAllMimeTypesLibArchive(), f.getAllMimeTypesVideo(), f.getAllMimeTypesLibmpv(),
                                    f.getAllMimeTypesEBook(), f.getAllMimeTypesText(), f.getAllMimeTypesAudio()})
        joinedMime << list;
    QCOMPARE(all, joined);
    QCOMPARE(f.getAllMimeTypes(), joinedMime);
}

void TestFileFormats::codecMaps()
{
    const GYCFileFormats &f = *m_formats;
    // Maps endings and glob patterns to ImageMagick codec names; the second map is keyed by MIME
    // type instead.
    const QVariantMap byEnding = f.getMagick();
    const QVariantMap byMime = f.getMagickMimeType();

    const QStringList jpg = byEnding.value(QStringLiteral("jpg")).toStringList();
    QVERIFY(!jpg.isEmpty());
    // Only some of the row's codec names may be kept, so each is checked against the row's list
    // rather than comparing the list whole.
    for (const QString &codec : jpg)
        QVERIFY(QStringList({"JPEG", "JPE", "JPG", "JPS", "PJPEG"}).contains(codec));
    // Every ending and MIME type of one row maps to the same codec list.
    QCOMPARE(byEnding.value(QStringLiteral("jpeg")).toStringList(), jpg);
    QCOMPARE(byMime.value(QStringLiteral("image/jpeg")).toStringList(), jpg);
    // the MIME glob patterns are keys too
    QCOMPARE(byEnding.value(QStringLiteral("*.jpg")).toStringList(), jpg);

    // "pfm" is in two rows: the first row's codecs, then the second's
    const QStringList pfb = byEnding.value(QStringLiteral("pfb")).toStringList();
    const QStringList pfm = byEnding.value(QStringLiteral("pfm")).toStringList();
    // Skipped when no codec is known for pfb.
    if (!pfb.isEmpty()) {
        QVERIFY(pfm.size() > pfb.size());
        QCOMPARE(pfm.mid(pfm.size() - pfb.size()), pfb);
    }

    // rows without codec names are in the Magick list but add no key
    for (const char *ending : {"ai", "avif", "iff"}) {
        QVERIFY(f.getAllFormatsMagick().contains(QString::fromLatin1(ending)));
        QVERIFY(!byEnding.contains(QString::fromLatin1(ending)));
    }
    // Rows with no MIME types must not create an empty-string key.
    QVERIFY(!byMime.contains(QString()));
}

void TestFileFormats::rebuildGivesTheSame()
{
    GYCFileFormats &f = *m_formats;
    const QStringList all = f.getAllFormats();
    const QStringList mimes = f.getAllMimeTypes();
    const int total = f.getNumFormats();
    const QVariantMap magick = f.getMagick();
    const QVariantMap magickMime = f.getMagickMimeType();

    // Reading the same database again must reproduce every list and map rather than add to them.
    f.readDatabase();

    QCOMPARE(f.getAllFormats(), all);
    QCOMPARE(f.getAllMimeTypes(), mimes);
    QCOMPARE(f.getNumFormats(), total);
    QCOMPARE(f.getMagick(), magick);
    QCOMPARE(f.getMagickMimeType(), magickMime);
    for (const QVariant &codecs : magick) {
        const QStringList list = codecs.toStringList();
        // a name twice only where two rows share an ending
        QVERIFY(list.size() <= 2 * QSet<QString>(list.begin(), list.end()).size());
    }
}

void TestFileFormats::unusableDatabaseFallsBack_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("sql");        // run on the file first

    QTest::newRow("missing") << QByteArray() << QString();
    QTest::newRow("corrupt") << QByteArray("this is not a database, just some text\n").repeated(200) << QString();
    QTest::newRow("foreign database") << QByteArray("sqlite") << QStringLiteral("CREATE TABLE other (x INTEGER)");
    QTest::newRow("empty table") << QByteArray("built") << QStringLiteral("DELETE FROM imageformats");
}

void TestFileFormats::unusableDatabaseFallsBack()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, sql);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fileformats.db"));
    // "built" copies the shipped file and then empties its table. Owner write is added so the
    // DELETE below can run on the copy.
    if (content == "built") {
        QVERIFY(QFile::copy(builtDb, path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    } else if (content != "sqlite" && !content.isEmpty()) {
        GYTest::writeFile(path, content);
    }
    if (!sql.isEmpty()) {
        Db db(path);
        db.exec(sql);
    }
    // A snapshot of the bytes, compared afterwards to show that the fallback leaves the file
    // unchanged.
    const QByteArray before = GYTest::readFile(path);

    // Both warnings are expected, and QTest fails the test if an ignored message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ERROR opening database: ")));
    QTest::ignoreMessage(QtWarningMsg, "Will load built-in read-only database of imageformats");
    {
        GYCFileFormats fallback(path, QStringLiteral("fallback"));
        // The fallback must give the same lists as the built-in database read in initTestCase.
        QCOMPARE(fallback.getNumFormats(), m_formats->getNumFormats());
        QCOMPARE(fallback.getAllFormats(), m_formats->getAllFormats());
    }
    // the user's file is left as it was, and none is made where there was none
    QCOMPARE(QFileInfo::exists(path), !content.isEmpty());
    QCOMPARE(GYTest::readFile(path), before);
    // No connection under the given name may remain once the object is gone.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("fallback")));
}

// A start over an unchanged database takes the lists kept in the cache
// folder and opens no database; a changed database, or a damaged file of
// lists, is read again.
void TestFileFormats::keptListsSpareTheDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fileformats.db"));
    QVERIFY(QFile::copy(builtDb, path));
    // Owner write lets the UPDATE later in this test change the copy.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner));
    const QString kept = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/fileformats-lists.bin");
    // Removed so that the first object must read the database and write the lists afresh.
    QFile::remove(kept);

    // Compares a sample of the counts, lists and codec maps with the reference built from the
    // shipped file.
    const auto sameLists = [this](const GYCFileFormats &f) {
        return f.getNumFormats() == m_formats->getNumFormats() && f.getAllFormats() == m_formats->getAllFormats()
               && f.getAllMimeTypes() == m_formats->getAllMimeTypes()
               && f.getAllFormatsQt() == m_formats->getAllFormatsQt()
               && f.getAllMimeTypesLibArchive() == m_formats->getAllMimeTypesLibArchive()
               && f.getNumFormatsVideo() == m_formats->getNumFormatsVideo() && f.getMagick() == m_formats->getMagick()
               && f.getMagickMimeType() == m_formats->getMagickMimeType();
    };
    {
        GYCFileFormats first(path, QStringLiteral("kept1"), GYCFileFormats::KeepListsInCache);
        // First start: there is no cache yet, so a connection is made under its name and the cache
        // file is written.
        QVERIFY(QSqlDatabase::contains(QStringLiteral("kept1")));
        QVERIFY(sameLists(first));
        QVERIFY(QFileInfo::exists(kept));
    }
    {
        GYCFileFormats second(path, QStringLiteral("kept2"), GYCFileFormats::KeepListsInCache);
        // Second start over the unchanged database: the lists come from the cache and no
        // connection named kept2 is made.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("kept2")));
        QVERIFY(sameLists(second));
        // asked to read again, it reads the database
        second.readDatabase();
        QVERIFY(QSqlDatabase::contains(QStringLiteral("kept2")));
        QVERIFY(sameLists(second));
    }

    // a file of lists cut short
    const QByteArray whole = GYTest::readFile(kept);
    // Keeps only the first half of the file.
    GYTest::writeFile(kept, whole.left(whole.size() / 2));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Ignoring the damaged list of formats")));
    {
        GYCFileFormats third(path, QStringLiteral("kept3"), GYCFileFormats::KeepListsInCache);
        QVERIFY(QSqlDatabase::contains(QStringLiteral("kept3")));
        QVERIFY(sameLists(third));
    }
    // After the damaged file is ignored and the database read, the cache is rewritten to the same
    // bytes as before.
    QCOMPARE(GYTest::readFile(kept), whole);

    // the database changed since, in place: PNG is no longer Qt's
    const qint64 size = QFileInfo(path).size();
    {
        Db db(path);
        db.exec(QStringLiteral("UPDATE imageformats SET qt=0 WHERE endings LIKE 'png%'"));
    }
    // The file size is the same after the change, so a check on size alone would miss it; the
    // fourth start must still read the database.
    QCOMPARE(QFileInfo(path).size(), size);
    {
        GYCFileFormats fourth(path, QStringLiteral("kept4"), GYCFileFormats::KeepListsInCache);
        QVERIFY(QSqlDatabase::contains(QStringLiteral("kept4")));
        // The shared reference still has png; only the new reading lacks it.
        QVERIFY(m_formats->getAllFormatsQt().contains(QStringLiteral("png")));
        QVERIFY(!fourth.getAllFormatsQt().contains(QStringLiteral("png")));
    }

    // the built-in copy standing in for a missing file is not kept
    const QByteArray fromFourth = GYTest::readFile(kept);
    QVERIFY(QFile::remove(path));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ERROR opening database: ")));
    QTest::ignoreMessage(QtWarningMsg, "Will load built-in read-only database of imageformats");
    {
        GYCFileFormats fallback(path, QStringLiteral("kept5"), GYCFileFormats::KeepListsInCache);
        QVERIFY(sameLists(fallback));
    }
    // The fallback start leaves the cache as the fourth start wrote it.
    QCOMPARE(GYTest::readFile(kept), fromFourth);
}

void TestFileFormats::readersOfUnreadFormats_data()
{
    QTest::addColumn<QString>("endings");
    QTest::addColumn<QString>("flags");    // the library columns set to 1
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("qtName");   // qt_formatname
    QTest::addColumn<QString>("codecs");   // im_gm_magick
    QTest::addColumn<QStringList>("readers");
    QTest::addColumn<QStringList>("magickCodecs"); // ImageMagick's for the first ending

    // Neither Qt nor ImageMagick reads JPEG XL here; libvips does.
    QTest::newRow("Qt and ImageMagick listed, libvips reads")
        << "jxl" << "qt,imagemagick" << "img" << "jxl" << "JXL" << QStringList{"libvips"} << QStringList();
    // The program is built without FreeImage.
    QTest::newRow("a library the program lacks, the others read")
        << "png" << "freeimage" << "img" << "" << "" << QStringList{"Qt", "libvips", "ImageMagick", "DevIL"}
        << QStringList{"PNG"};
    QTest::newRow("ImageMagick by the row's codec names")
        << "pamx" << "graphicsmagick" << "img" << "" << "PAM" << QStringList{"ImageMagick"} << QStringList{"PAM"};
    QTest::newRow("a listed library reads: no other")
        << "tga" << "devil" << "img" << "" << "" << QStringList{"DevIL"} << QStringList();
    QTest::newRow("a listed library reads, by its codec: no other")
        << "png" << "imagemagick" << "img" << "" << "PNG" << QStringList{"ImageMagick"} << QStringList{"PNG"};
    QTest::newRow("nothing reads it") << "zzq" << "qt,imagemagick" << "img" << "zzq" << "ZZQ" << QStringList()
                                      << QStringList();
    // ImageMagick has a coder of that name, but the row is no picture's.
    QTest::newRow("a video listed for a player only") << "webm" << "libmpv" << "vid" << "" << "" << QStringList()
                                                       << QStringList();
}

// A format none of whose listed libraries reads it here goes to the
// program's libraries that read one of its endings by their own word
// (Qt's readers, ImageMagick's coders, libvips's and DevIL's loaders as
// the decoder process tells them), with its MIME types.
void TestFileFormats::readersOfUnreadFormats()
{
    QFETCH(QString, endings);
    QFETCH(QString, flags);
    QFETCH(QString, category);
    QFETCH(QString, qtName);
    QFETCH(QString, codecs);
    QFETCH(QStringList, readers);
    QFETCH(QStringList, magickCodecs);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fileformats.db"));
    {
        Db built(builtDb);
        Db db(path);
        db.exec(built.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='imageformats'")).toString());
        // The table gets the built-in schema and this one row, with every library flag 0; the
        // flags named in the data row are then set to 1.
        db.exec(QStringLiteral("INSERT INTO imageformats (endings, uniqueid, mimetypes, description, category, enabled, "
                               "qt, resvg, libvips, imagemagick, graphicsmagick, libraw, poppler, xcftools, devil, "
                               "freeimage, archive, video, libmpv, im_gm_magick, qt_formatname) VALUES ('%1', 12345, "
                               "'image/x-test-format', 'a format', '%2', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '%3', '%4')")
                    .arg(endings, category, codecs, qtName));
        // No WHERE clause is needed, since the table holds only this row.
        for (const QString &flag : flags.split(QLatin1Char(',')))
            db.exec(QStringLiteral("UPDATE imageformats SET %1=1").arg(flag));
    }
    // The data tag in the connection name keeps each row's connection distinct.
    const GYCFileFormats formats(path, QStringLiteral("readers_%1").arg(QTest::currentDataTag()));

    // Only the first ending is looked up in each list.
    const QString ending = endings.section(QLatin1Char(','), 0, 0);
    const QList<std::tuple<QString, QStringList, QStringList>> lists = {
        {QStringLiteral("Qt"), formats.getAllFormatsQt(), formats.getAllMimeTypesQt()},
        {QStringLiteral("libvips"), formats.getAllFormatsLibVips(), formats.getAllMimeTypesLibVips()},
        {QStringLiteral("ImageMagick"), formats.getAllFormatsMagick(), formats.getAllMimeTypesMagick()},
        {QStringLiteral("DevIL"), formats.getAllFormatsDevIL(), formats.getAllMimeTypesDevIL()},
    };
    QStringList got;
    for (const auto &[library, endingList, mimeList] : lists) {
        // Each library whose list has the ending must also carry the row's MIME type.
        if (endingList.contains(ending)) {
            got << library;
            QVERIFY2(mimeList.contains(QStringLiteral("image/x-test-format")), qPrintable(library));
        }
    }
    QCOMPARE(got, readers);
    // With a single row, the total is 1 when any reader takes it and 0 otherwise.
    QCOMPARE(formats.getNumFormats(), readers.isEmpty() ? 0 : 1);
    // The ImageMagick codecs must match both by ending and by the row's MIME type.
    QCOMPARE(formats.getMagick().value(ending).toStringList(), magickCodecs);
    QCOMPARE(formats.getMagickMimeType().value(QStringLiteral("image/x-test-format")).toStringList(), magickCodecs);
}

void TestFileFormats::resetUserDb()
{
    // An earlier test may have changed the file, so it is replaced by a fresh copy with owner
    // write.
    QFile::remove(userDb());
    QVERIFY(QFile::copy(builtDb, userDb()));
    QVERIFY(QFile::setPermissions(userDb(), QFile::permissions(userDb()) | QFileDevice::WriteOwner));
}

void TestFileFormats::runValidate()
{
    // After validate, its temporary database file and both of its connections must be gone.
    m_formats->validate();
    QVERIFY(!QFileInfo::exists(GYCConfigFiles::get().getCacheDir() + QStringLiteral("/glimmora_tmp.db")));
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("validateimageformats")));
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("imageformatsdefault")));
}

void TestFileFormats::validateRestoresRowsAndKeepsEnabled()
{
    resetUserDb();
    {
        Db db(userDb());
        // The JPEG row gets user edits: the description and libvips should come back from the
        // built-in row, while enabled=0 is kept.
        db.exec(QStringLiteral("UPDATE imageformats SET description='my own words', libvips=0, enabled=0 WHERE uniqueid=11485"));
        // The user's enabled=1 on the MP4 row, which the built-in table has disabled, must
        // survive.
        db.exec(QStringLiteral("UPDATE imageformats SET enabled=1 WHERE uniqueid=56478"));
        // The JSON row is deleted, so validate must insert it again.
        db.exec(QStringLiteral("DELETE FROM imageformats WHERE uniqueid=11445"));
        // A row unknown to the built-in table, expected to be dropped.
        db.exec(QStringLiteral("INSERT INTO imageformats (endings,uniqueid,description,category,enabled) VALUES('foo,bar',99998,'Foreign','img',1)"));
        // an unknown identifier with the endings of a built-in row survives
        db.exec(QStringLiteral("UPDATE imageformats SET uniqueid=99997 WHERE uniqueid=16443"));
    }
    // Inserting the built-in xcf row clashes with the kept row's unique endings, so validate warns
    // and the kept row stays.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\"ERROR inserting missing image format 'xcf':\"")));
    runValidate();

    Db db(userDb());
    Db ref(builtDb);
    const QString jpeg = QStringLiteral("SELECT description,libvips,enabled FROM imageformats WHERE uniqueid=11485");
    // The description is back to the built-in text.
    QCOMPARE(db.rows(jpeg).value(0).value(0), ref.rows(jpeg).value(0).value(0));
    QCOMPARE(db.rows(jpeg).value(0).value(1).toInt(), 1);
    QCOMPARE(db.rows(jpeg).value(0).value(2).toInt(), 0);
    QCOMPARE(db.value(QStringLiteral("SELECT enabled FROM imageformats WHERE uniqueid=56478")).toInt(), 1);
    // re-inserted with the built-in "enabled"
    QCOMPARE(db.rows(QStringLiteral("SELECT endings,enabled FROM imageformats WHERE uniqueid=11445")),
             QList<QVariantList>({{QStringLiteral("json"), 1}}));
    // The foreign row is gone.
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM imageformats WHERE endings='foo,bar'")).toInt(), 0);
    QCOMPARE(db.value(QStringLiteral("SELECT uniqueid FROM imageformats WHERE endings='xcf'")).toInt(), 99997);
    // The JSON row is back and the foreign row gone, giving the built-in count of 167.
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM imageformats")).toInt(), 167);
}

void TestFileFormats::validateAddsMissingColumns()
{
    QFile::remove(userDb());
    {
        Db db(userDb());
        // A seven-column table, to which validate must add the other fourteen columns.
        db.exec(QStringLiteral("CREATE TABLE imageformats (endings TEXT NOT NULL UNIQUE, uniqueid INTEGER NOT NULL UNIQUE, "
                               "mimetypes TEXT, description TEXT, category TEXT, enabled INTEGER, qt INTEGER)"));
        db.exec(QStringLiteral("INSERT INTO imageformats VALUES('jpeg,jpg,jpe,jif',11485,'image/jpeg','old','img',0,1)"));
        // A row unknown to the built-in table; the count of 167 afterwards shows it is removed.
        db.exec(QStringLiteral("INSERT INTO imageformats VALUES('gone',12345,'','Gone','img',1,0)"));
    }
    runValidate();

    Db db(userDb());
    Db ref(builtDb);
    QStringList columns;
    for (const QVariantList &row : db.rows(QStringLiteral("PRAGMA table_info(imageformats)")))
        columns << row.value(1).toString();
    QCOMPARE(columns.size(), 21);
    QVERIFY(columns.contains(QStringLiteral("qt_formatname")) && columns.contains(QStringLiteral("libmpv")));
    // enabled is left out because it is expected to keep the user's value rather than the built-in
    // one.
    const QString all = QStringLiteral("SELECT endings,uniqueid,mimetypes,description,category,qt,resvg,libvips,imagemagick,"
                                       "graphicsmagick,libraw,poppler,xcftools,devil,freeimage,archive,video,libmpv,"
                                       "im_gm_magick,qt_formatname FROM imageformats ORDER BY uniqueid");
    QList<QVariantList> mine = db.rows(all);
    QList<QVariantList> theirs = ref.rows(all);
    QCOMPARE(mine.size(), 167);
    // Both sides are ordered by uniqueid, so row i on each side is the same format.
    for (int i = 0; i < mine.size(); ++i) {
        for (int c = 0; c < mine.at(i).size(); ++c)
            QCOMPARE(mine.at(i).at(c).toString(), theirs.at(i).at(c).toString());
    }
    // The user's enabled=0 on JPEG is kept while every other field now matches.
    QCOMPARE(db.value(QStringLiteral("SELECT enabled FROM imageformats WHERE uniqueid=11485")).toInt(), 0);
}

void TestFileFormats::validateRecreatesMissingFile()
{
    QFile::remove(userDb());
    runValidate();
    // A missing user file is recreated as a byte-for-byte copy of the built-in one, with mode
    // 0644.
    QCOMPARE(GYTest::readFile(userDb()), GYTest::readFile(builtDb));
    QCOMPARE(GYTest::modeOf(userDb()), mode_t(0644));
}

GY_TEST_MAIN(TestFileFormats)

#include "tst_gyc_fileformats.moc"
