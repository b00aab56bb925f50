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
INSERT INTO imageformats VALUES('3gp,3g2',20861,'video/3gpp,video/3gpp2','3GP: Third Generation Partnership Project','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('7z',21127,'application/x-7z-compressed','7-Zip archive','pac',1,0,0,0,0,0,0,0,0,0,0,1,0,0,'','');
INSERT INTO imageformats VALUES('aai',20007,'','AAI: Dune HD image','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'AAI','');
INSERT INTO imageformats VALUES('ai',20014,'','AI: Adobe Illustrator','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('amv',20868,'video/x-amv','AMV: Actions Media Video','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('apng',20021,'','APNG: Animated Portable Network Graphics','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'APNG','');
INSERT INTO imageformats VALUES('ari',20028,'','ARRI RAW','img',1,0,0,0,0,0,1,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('avif,avifs',66696,'image/avif,image/avif-sequence','AVIF: AV1 Image File Format','img',1,1,0,0,1,1,0,0,0,0,0,0,0,0,'','avif');
INSERT INTO imageformats VALUES('avs,x,mbfavs',20042,'','AVS X image','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'AVS','');
INSERT INTO imageformats VALUES('dng',20049,'image/x-adobe-dng','Adobe Digital Negative','img',1,1,0,0,1,1,1,0,0,0,0,0,0,0,'DNG','dng');
INSERT INTO imageformats VALUES('epi',21092,'image/x-eps','Adobe Encapsulated PostScript Interchange','doc',0,0,0,0,1,0,0,0,0,0,0,0,0,0,'EPI','');
INSERT INTO imageformats VALUES('ept',21099,'image/x-eps','Adobe Encapsulated PostScript with TIFF preview','doc',0,0,0,0,1,0,0,0,0,0,0,0,0,0,'EPT,EPT2,EPT3','');
INSERT INTO imageformats VALUES('ps,ps2,ps3',21106,'application/postscript','Adobe Generic PostScript','doc',0,0,0,0,1,1,0,1,0,0,0,0,0,0,'PS,PS2,PS3','');
INSERT INTO imageformats VALUES('psd,psb,psdt',20056,'image/vnd.adobe.photoshop','Adobe Photoshop Document','img',1,1,0,0,1,1,0,0,0,1,1,0,0,0,'PSD,PSB','psd');
INSERT INTO imageformats VALUES('aac,m4a,m4b',20966,'audio/aac,audio/mp4','Advanced Audio Coding (AAC)','aud',1,1,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('asf',20063,'video/x-ms-asf','Advanced Systems Format','img',1,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('pix,als,alias',20070,'','Alias/Wavefront PIX','img',1,0,0,0,1,1,0,0,0,1,0,0,0,0,'PIX','');
INSERT INTO imageformats VALUES('ani',20077,'','Animated Windows cursor','img',1,1,0,0,0,0,0,0,0,0,0,0,0,0,'','ani');
INSERT INTO imageformats VALUES('icns',20084,'image/x-icns','Apple Icon Image','img',1,1,0,0,0,0,0,0,0,1,0,0,0,0,'','icns');
INSERT INTO imageformats VALUES('avi',20875,'video/x-msvideo','Audio Video Interleave (AVI)','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('bmp,dib',20091,'image/bmp,image/x-ms-bmp','BMP: Microsoft Windows bitmap','img',1,1,0,0,1,1,0,0,0,1,1,0,0,0,'BMP,BMP2,BMP3','bmp');
INSERT INTO imageformats VALUES('bpg',20098,'','BPG: Better Portable Graphics','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'BPG','');
INSERT INTO imageformats VALUES('cals,ct1,ct2,ct3,ct4,c4,cal,nif,ras',20105,'','CALS: Continuous Acquisition and Life-cycle Support Type 1 image','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'CALS','');
INSERT INTO imageformats VALUES('cur',20112,'image/x-win-bitmap','CUR: Microsoft Windows cursor','img',1,1,0,0,1,1,0,0,0,1,0,0,0,0,'CUR','cur');
INSERT INTO imageformats VALUES('crw,crr,cr2,cr3',20119,'image/x-canon-crw,image/x-canon-cr2','Canon RAW','img',1,1,0,0,1,1,1,0,0,0,0,0,0,0,'CRW,CR2,CR3','crw');
INSERT INTO imageformats VALUES('bay',20126,'','Casio RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','bay');
INSERT INTO imageformats VALUES('cb7,cbr,cbt,cbz',11223,'','Comic book archive','pac',1,0,0,0,0,0,0,0,0,0,0,1,0,0,'','');
INSERT INTO imageformats VALUES('yaml,yml',21008,'application/yaml','Configuration file (YAML)','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('cube',20133,'','Cube color lookup table','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'CUBE','');
INSERT INTO imageformats VALUES('sixel',20140,'','DEC SIXEL Graphics','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'SIXEL','');
INSERT INTO imageformats VALUES('dic,dcm',20147,'','DICOM: Digital Imaging and Communications in Medicine','img',1,0,0,0,1,1,0,0,0,1,0,0,0,0,'DCM','');
INSERT INTO imageformats VALUES('dpx',20154,'','DPX: SMPTE Digital Moving Picture Exchange','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'DPX','');
INSERT INTO imageformats VALUES('desktop',21015,'application/x-desktop','Desktop entry','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('dds',20161,'image/x-dds','DirectDraw Surface','img',1,1,0,0,1,1,0,0,0,1,1,0,0,0,'DDS','dds');
INSERT INTO imageformats VALUES('djvu,djv',20168,'image/vnd.djvu','DjVu','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'DJVU','');
INSERT INTO imageformats VALUES('cut,pal',20175,'','Dr. Halo','img',1,0,0,0,1,1,0,0,0,1,1,0,0,0,'CUT','');
INSERT INTO imageformats VALUES('eps,epsf,epsi',21113,'image/x-eps','EPS: Encapsulated PostScript','doc',0,1,0,0,1,1,0,1,0,0,0,0,0,0,'EPS,EPSF,EPSI','eps');
INSERT INTO imageformats VALUES('epub',45132,'application/epub+zip','Electronic Publication (EPUB)','bok',1,0,0,0,0,0,0,0,0,0,0,1,0,0,'','');
INSERT INTO imageformats VALUES('pes',20182,'','Embroidery Format (Brother PES)','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'PES','');
INSERT INTO imageformats VALUES('erf',20189,'','Epson RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','erf');
INSERT INTO imageformats VALUES('cg3,g3',20196,'','FAX: Group 3','img',1,0,0,0,1,1,0,0,0,0,1,0,0,0,'FAX,G3','');
INSERT INTO imageformats VALUES('cg4,g4',20203,'','FAX: Group 4','img',0,0,0,0,1,1,0,0,0,0,0,0,0,0,'GROUP4','');
INSERT INTO imageformats VALUES('fits,fit,fts',20210,'','FITS: Flexible Image Transport System','img',1,0,0,1,1,1,0,0,0,1,0,0,0,0,'FITS','');
INSERT INTO imageformats VALUES('fl32',20217,'','FL32: FilmLight','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'FL32','');
INSERT INTO imageformats VALUES('flac',20973,'audio/flac','FLAC: Free Lossless Audio Codec','aud',1,1,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('flv,f4v',20882,'video/x-flv','FLV: Flash Video','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('raf',20224,'image/x-fuji-raf','Fujifilm RAW','img',1,1,0,0,1,1,1,0,0,0,0,0,0,0,'RAF','raf');
INSERT INTO imageformats VALUES('gif',20231,'image/gif','GIF: Graphics Interchange Format','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'GIF,GIF87','gif');
INSERT INTO imageformats VALUES('xcf',16443,'image/x-xcf','Gimp XCF','img',1,1,0,0,1,1,0,0,1,0,0,0,0,0,'XCF','xcf');
INSERT INTO imageformats VALUES('gpr',20245,'','GoPro RAW','img',1,0,0,0,0,0,1,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('rgbe,hdr,rad',20252,'image/vnd.radiance','HDR: Radiance RGBE image','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'HDR','hdr');
INSERT INTO imageformats VALUES('heif,heic',20259,'image/heif','HEIF: High Efficiency Image Format','img',1,1,0,1,1,0,0,0,0,0,0,0,0,0,'HEIC','heif');
INSERT INTO imageformats VALUES('html,htm,xhtml',11266,'text/html','HTML (Hypertext Markup Language','url',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('3fr',20266,'','Hasselblad RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','3fr');
INSERT INTO imageformats VALUES('ftx',20273,'','Heavy Metal: FAKK 2 texture','img',1,0,0,0,0,0,0,0,0,1,0,0,0,0,'','');
INSERT INTO imageformats VALUES('iff',20280,'','IFF: Interchange File Format','img',1,0,0,0,1,0,0,0,0,1,1,0,0,0,'','');
INSERT INTO imageformats VALUES('lbm',20287,'','ILBM: Interleaved Bitmap','img',1,0,0,0,0,0,0,0,0,1,0,0,0,0,'','');
INSERT INTO imageformats VALUES('jbig,jbg,bie',20294,'','JBIG: Joint Bi-level Image Experts Group','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'JBIG','');
INSERT INTO imageformats VALUES('pgx',20301,'','JJ2000 PGX: uncompressed JPEG 2000','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'PGX','');
INSERT INTO imageformats VALUES('jng',20308,'','JNG: JPEG Network Graphics','img',1,0,0,0,1,0,0,0,0,0,1,0,0,0,'JNG','');
INSERT INTO imageformats VALUES('jxl',20315,'image/jxl','JPEG XL','img',1,1,0,0,1,0,0,0,0,0,0,0,0,0,'JXL','jxl');
INSERT INTO imageformats VALUES('jpeg2000,j2k,jp2,jpc,jpx',20322,'image/jp2,image/jpx','JPEG-2000','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'JP2,J2K,JPC,JPX','jp2');
INSERT INTO imageformats VALUES('jxr,hdp,wdp',20329,'','JPEG-XR: JPEG extended range','img',1,1,0,0,0,0,0,0,0,0,1,0,0,0,'','jxr');
INSERT INTO imageformats VALUES('jpeg,jpg,jpe,jif',11485,'image/jpeg','JPEG: Joint Photographic Experts Group JFIF format','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'JPEG,JPE,JPG,JPS,PJPEG','jpeg');
INSERT INTO imageformats VALUES('json',11445,'application/json','JSON file','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('js',21029,'application/javascript','JavaScript','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('koa,gg,gig,kla',20343,'','KOALA: Koala Paint','img',1,0,0,0,0,0,0,0,0,0,1,0,0,0,'','');
INSERT INTO imageformats VALUES('viff,xv',20350,'','Khoros Visualization Image File Format','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'VIFF,XV','');
INSERT INTO imageformats VALUES('dcr,kdc,drf,k25,dcs,dc2',20357,'','Kodak RAW','img',1,1,0,0,1,1,1,0,0,0,0,0,0,0,'DCR,KDC','dcr');
INSERT INTO imageformats VALUES('kra',20364,'application/x-krita','Krita Document','img',1,1,0,0,0,0,0,0,0,0,0,0,0,0,'','kra');
INSERT INTO imageformats VALUES('rgf',20371,'','LEGO Mindstorms EV3 Robot Graphic File','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'RGF','');
INSERT INTO imageformats VALUES('tex',21036,'text/x-tex','LaTeX document','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('mos',20378,'','Leaf RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','mos');
INSERT INTO imageformats VALUES('raw,rwl',20385,'','Leica RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','raw');
INSERT INTO imageformats VALUES('pxn',20392,'','Logitech RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','pxn');
INSERT INTO imageformats VALUES('mat',20399,'','MATLAB level 5 image','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'MAT','');
INSERT INTO imageformats VALUES('mng',20406,'video/x-mng','MNG: Multiple-image Network Graphics','img',1,1,0,0,1,1,0,0,0,0,1,0,0,0,'MNG','mng');
INSERT INTO imageformats VALUES('mp3,mpga,bit',33243,'audio/mpeg,audio/MPA,audio/mpa-robust','MP3','aud',1,1,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('mp4,m4v',56478,'video/mp4','MP4: MPEG-4 Part 14','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('mts,m2ts,ts',20896,'video/mp2t','MPEG transport stream','vid',0,0,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('mpg,mp2,mpeg,mpe,mpv,m2v',20903,'video/mpeg','MPEG-1/MPEG-2 video','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('mtv,pic',20413,'','MTV Raytracing image','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'MTV','');
INSERT INTO imageformats VALUES('mxf',20910,'application/mxf','MXF: Material Exchange Format','vid',0,0,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('mpc',20420,'','Magick Persistent Cache','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'MPC','');
INSERT INTO imageformats VALUES('mvg',20427,'','Magick Vector Graphics','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'MVG','');
INSERT INTO imageformats VALUES('miff,mif',20434,'','Magick image file format','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'MIFF','');
INSERT INTO imageformats VALUES('mef',20441,'','Mamiya RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','mef');
INSERT INTO imageformats VALUES('mkv',20917,'video/x-matroska','Matroska Video','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('ico',20448,'image/vnd.microsoft.icon','Microsoft Icon','img',1,1,0,0,1,1,0,0,0,1,1,0,0,0,'ICO','ico');
INSERT INTO imageformats VALUES('mdc',20455,'','Minolta RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','mdc');
INSERT INTO imageformats VALUES('dfont',20462,'','Multi-face font package (Mac OS)','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'DFONT','');
INSERT INTO imageformats VALUES('nef,nrw',20469,'image/x-nikon-nef','Nikon RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','nef');
INSERT INTO imageformats VALUES('bmq',20476,'','NuCore RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','bmq');
INSERT INTO imageformats VALUES('orf',20483,'image/x-olympus-orf','Olympus RAW','img',1,1,0,0,1,1,1,0,0,0,0,0,0,0,'ORF','orf');
INSERT INTO imageformats VALUES('otb',20490,'','On-the-air Bitmap','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'OTB','');
INSERT INTO imageformats VALUES('exr',20497,'image/x-exr','OpenEXR','img',1,1,0,1,1,1,0,0,0,0,1,0,0,0,'EXR','exr');
INSERT INTO imageformats VALUES('ora',20504,'image/openraster','OpenRaster','img',1,1,0,0,1,0,0,0,0,0,0,0,0,0,'ORA','ora');
INSERT INTO imageformats VALUES('otf,otc,ttf,ttc',20511,'','OpenType font','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'OTF','');
INSERT INTO imageformats VALUES('pbm',20518,'image/x-portable-bitmap','PBM: Portable bitmap','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'PBM','pbm');
INSERT INTO imageformats VALUES('pcx',20525,'image/vnd.zbrush.pcx','PCX: ZSoft IBM PC Paintbrush','img',1,1,0,0,1,1,0,0,0,0,1,0,0,0,'PCX','pcx');
INSERT INTO imageformats VALUES('pdf',54321,'application/pdf,application/x-pdf,application/x-bzpdf,application/x-gzpdf','PDF: Adobe Portable Document Format','doc',0,1,0,0,0,0,0,1,0,0,0,0,0,0,'','pdf');
INSERT INTO imageformats VALUES('art',20532,'','PFS: 1st Publisher','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'ART','');
INSERT INTO imageformats VALUES('pgm',20539,'image/x-portable-graymap','PGM: Portable graymap','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'PGM','pgm');
INSERT INTO imageformats VALUES('php',21043,'application/x-php','PHP script','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('png',20546,'image/png','PNG: Portable Network Graphics','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'PNG,PNG8,PNG24,PNG32,PNG48,PNG64','png');
INSERT INTO imageformats VALUES('ppm,pnm',20553,'image/x-portable-pixmap,image/x-portable-anymap','PPM: Portable pixmap','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'PPM,PNM','ppm');
INSERT INTO imageformats VALUES('tim',20560,'','PSX TIM','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'TIM','');
INSERT INTO imageformats VALUES('pdb',20567,'','Palm Database ImageViewer','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'PDB','');
INSERT INTO imageformats VALUES('palm',20574,'','Palm pixmap','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'PALM','');
INSERT INTO imageformats VALUES('rw2',20581,'image/x-panasonic-rw2','Panasonic RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','rw2');
INSERT INTO imageformats VALUES('pef,ptx',20588,'image/x-pentax-pef','Pentax RAW','img',1,1,0,0,1,1,1,0,0,0,0,0,0,0,'PEF','pef');
INSERT INTO imageformats VALUES('picon',20595,'','Personal Icon','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'PICON','');
INSERT INTO imageformats VALUES('cap,eip,liq',20602,'','Phase One RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','cap');
INSERT INTO imageformats VALUES('pcd,pcds',20609,'','Photo CD','img',1,0,0,0,1,1,0,0,0,1,1,0,0,0,'PCD,PCDS','');
INSERT INTO imageformats VALUES('pam',20616,'','Portable Arbitrary Map','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'PAM','');
INSERT INTO imageformats VALUES('pfm',20623,'','Portable Float Map','img',1,1,0,1,1,1,0,0,0,0,1,0,0,0,'PFM','pfm');
INSERT INTO imageformats VALUES('phm',20630,'','Portable Half float Map','img',1,1,0,0,1,0,0,0,0,0,0,0,0,0,'PHM','phm');
INSERT INTO imageformats VALUES('pfb,pfm,afm,inf,pfa,ofm',20637,'','PostScript Type 1 font','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'PFB,PFA,AFM','');
INSERT INTO imageformats VALUES('ptiff,ptif',20644,'','Pyramid encoded TIFF','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'PTIF','');
INSERT INTO imageformats VALUES('pict,pct,pic',20651,'','QuickDraw/PICT','img',1,0,0,0,1,1,0,0,0,0,1,0,0,0,'PICT,PCT','');
INSERT INTO imageformats VALUES('mov,qt',20924,'video/quicktime','QuickTime Movie','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('qoi',20658,'image/qoi','Quite OK Image Format','img',1,1,0,0,1,0,0,0,0,0,0,0,0,0,'QOI','qoi');
INSERT INTO imageformats VALUES('rar',21141,'application/vnd.rar','RAR archive','pac',1,0,0,0,0,0,0,0,0,0,0,1,0,0,'','');
INSERT INTO imageformats VALUES('rm',20931,'application/vnd.rn-realmedia','RealMedia','vid',0,0,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('rtf',21050,'application/rtf','Rich Text Format','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('rgba,rgb,sgi,bw',20665,'','SGI Image','img',1,1,0,0,1,1,0,0,0,1,1,0,0,0,'SGI','rgb');
INSERT INTO imageformats VALUES('sql',21057,'application/sql','SQL script','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('sun,ras,sr,im1,im24,im32,im8,rast,rs,scr',20672,'','SUN Rasterfile','img',1,1,0,0,1,1,0,0,0,0,0,0,0,0,'SUN,RAS','ras');
INSERT INTO imageformats VALUES('svg,svgz',20679,'image/svg+xml,image/svg+xml-compressed','SVG: Scalable Vector Graphics','img',1,1,1,1,1,1,0,0,0,0,0,0,0,0,'SVG,SVGZ,MSVG','svg');
INSERT INTO imageformats VALUES('srw',20686,'','Samsung RAW','img',1,1,0,0,0,0,1,0,0,0,0,0,0,0,'','srw');
INSERT INTO imageformats VALUES('sct,ch,ct',20693,'','Scitex Continuous Tone','img',1,1,0,0,1,1,0,0,0,0,0,0,0,0,'SCT','sct');
INSERT INTO imageformats VALUES('sfw,alb,pwm,pwp',20700,'','Seattle Filmworks','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'SFW','');
INSERT INTO imageformats VALUES('sh,bash,fsh',21064,'application/x-shellscript','Shell script','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('hrz',20707,'','Slow Scan TeleVision','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'HRZ','');
INSERT INTO imageformats VALUES('pic',20714,'','Softimage PIC','img',1,1,0,0,0,0,0,0,0,0,0,0,0,0,'','pic');
INSERT INTO imageformats VALUES('srf,mrw,sr2,arq',20721,'','Sony RAW','img',1,1,0,0,1,1,1,0,0,0,0,0,0,0,'SRF,MRW,SR2,ARQ','srf');
INSERT INTO imageformats VALUES('arw',20728,'image/x-sony-arw','Sony RAW (ARW)','img',1,1,0,0,1,1,1,0,0,0,0,0,0,0,'ARW','arw');
INSERT INTO imageformats VALUES('tga,icb,vda,vst',20735,'image/x-tga','TGA: Truevision Targa','img',1,1,0,0,1,1,0,0,0,1,1,0,0,0,'TGA,ICB,VDA,VST','tga');
INSERT INTO imageformats VALUES('tiff,tif',20742,'image/tiff','TIFF: Tagged Image File Format','img',1,1,0,1,1,1,0,0,0,1,1,0,0,0,'TIFF,TIF,TIFF64','tiff');
INSERT INTO imageformats VALUES('tar',21148,'application/x-tar','Tape archive (tar)','pac',1,0,0,0,0,0,0,0,0,0,0,1,0,0,'','');
INSERT INTO imageformats VALUES('txt',21071,'text/plain','Text file','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('ogv',20938,'video/ogg','Theora video in Ogg','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('troff,t,man',21078,'text/troff','Troff document','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('ttf',20749,'','TrueType font','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'TTF','');
INSERT INTO imageformats VALUES('rle',20756,'','Utah Run length encoded image','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'RLE','');
INSERT INTO imageformats VALUES('vicar,vic,img',20763,'','VICAR','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'VICAR','');
INSERT INTO imageformats VALUES('vob',20945,'video/mpeg','VOB: DVD Video Object','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('vtf',20770,'','Valve Texture Format','img',1,0,0,0,0,0,0,0,0,1,0,0,0,0,'','');
INSERT INTO imageformats VALUES('webp',20777,'image/webp','WEBP: WebP Image Format','img',1,1,0,1,1,1,0,0,0,0,1,0,0,0,'WEBP','webp');
INSERT INTO imageformats VALUES('wav',20987,'audio/x-wav','Waveform Audio (WAV)','aud',1,1,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('rla',20784,'','Wavefront RLA','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'RLA','');
INSERT INTO imageformats VALUES('webm',20952,'video/webm','WebM','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('wma',20994,'audio/x-ms-wma','Windows Media Audio','aud',1,1,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('wmv',20959,'video/x-ms-wmv','Windows Media Video','vid',0,0,0,0,0,0,0,0,0,0,0,0,1,1,'','');
INSERT INTO imageformats VALUES('wmf,wmz,apm',20791,'','Windows Metafile','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'WMF,WMZ','');
INSERT INTO imageformats VALUES('wbmp',20798,'image/vnd.wap.wbmp','Wireless Bitmap','img',1,1,0,0,1,1,0,0,0,0,1,0,0,0,'WBMP','wbmp');
INSERT INTO imageformats VALUES('wpg',20805,'','Word Perfect Graphics','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'WPG','');
INSERT INTO imageformats VALUES('xbm,bm',20812,'image/x-xbitmap','X Windows system bitmap','img',1,1,0,0,1,1,0,0,0,0,1,0,0,0,'XBM','xbm');
INSERT INTO imageformats VALUES('xpm,pm',20819,'image/x-xpixmap','X Windows system pixmap','img',1,1,0,0,1,1,0,0,0,0,1,0,0,0,'XPM,PM','xpm');
INSERT INTO imageformats VALUES('xwd',20826,'','X Windows system window dump','img',1,0,0,0,1,1,0,0,0,0,0,0,0,0,'XWD','');
INSERT INTO imageformats VALUES('html,xml,xhtml',21085,'application/xml,text/xml,application/xhtml+xml','XML and HTML markup','txt',1,0,0,0,0,0,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('ogg',21001,'audio/ogg,audio/x-vorbis+ogg','Xiph.Org Ogg Vorbis audio','aud',1,1,0,0,0,0,0,0,0,0,0,0,0,1,'','');
INSERT INTO imageformats VALUES('p7',20833,'','Xv Visual Schnauzer thumbnail','img',1,0,0,0,0,1,0,0,0,0,0,0,0,0,'','');
INSERT INTO imageformats VALUES('zip',21155,'application/zip','ZIP archive','pac',1,0,0,0,0,0,0,0,0,0,0,1,0,0,'','');
INSERT INTO imageformats VALUES('dcx',20840,'','ZSoft IBM PC multi-page Paintbrush','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'DCX','');
INSERT INTO imageformats VALUES('scr',20847,'','ZX-Spectrum SCREEN$','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'SCR','');
INSERT INTO imageformats VALUES('ff',20854,'','farbfeld','img',1,0,0,0,1,0,0,0,0,0,0,0,0,0,'FARBFELD,FF','');
COMMIT;
