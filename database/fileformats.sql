-- Built-in format database of Glimmora.
-- The build turns this file into fileformats.db (sqlite3) and embeds it as
-- the resource ":/fileformats.db". One row per file format; the flags name
-- the libraries that can read it.
BEGIN TRANSACTION;
CREATE TABLE imageformats (
    endings TEXT NOT NULL UNIQUE,
    uniqueid INTEGER NOT NULL UNIQUE,
    mimetypes TEXT,
    description TEXT,
    category TEXT,
    enabled INTEGER,
    qt INTEGER,
    resvg INTEGER,
    libvips INTEGER,
    imagemagick INTEGER,
    graphicsmagick INTEGER,
    libraw INTEGER,
    poppler INTEGER,
    xcftools INTEGER,
    devil INTEGER,
    freeimage INTEGER,
    archive INTEGER,
    video INTEGER,
    libmpv INTEGER,
    im_gm_magick TEXT,
    qt_formatname TEXT
);
INSERT INTO imageformats VALUES('jpeg,jpg,jpe,jif',11485,'image/jpeg','JPEG: Joint Photographic Experts Group JFIF format','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'JPEG,JPE,JPG,JPS,PJPEG','jpeg');
INSERT INTO imageformats VALUES('avif,avifs',66696,'image/avif,image/avif-sequence','AVIF: AV1 Image File Format','img',1,1,0,0,1,1,0,0,0,0,0,0,0,0,'','avif');
INSERT INTO imageformats VALUES('xcf',16443,'image/x-xcf','Gimp XCF','img',1,1,0,0,1,1,0,0,1,0,0,0,0,0,'XCF','xcf');
INSERT INTO imageformats VALUES('cb7,cbr,cbt,cbz',11223,'','Comic book archive','pac',1,0,0,0,0,0,0,0,0,0,0,1,0,0,'','');
INSERT INTO imageformats VALUES('epub',45132,'application/epub+zip','Electronic Publication (EPUB)','bok',1,0,0,0,0,0,0,0,0,0,0,1,0,0,'','');
INSERT INTO imageformats VALUES('pdf',54321,'application/pdf,application/x-pdf,application/x-bzpdf,application/x-gzpdf','PDF: Adobe Portable Document Format','doc',0,1,0,0,0,0,0,1,0,0,0,0,0,0,'','pdf');
INSERT INTO imageformats VALUES('mp4,m4v',56478,'video/mp4','MP4: MPEG-4 Part 14','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('mp3,mpga,bit',33243,'audio/mpeg,audio/MPA,audio/mpa-robust','MP3','aud',1,1,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('json',11445,'application/json','JSON file','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('html,htm,xhtml',11266,'text/html','HTML (Hypertext Markup Language','url',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
COMMIT;
