#include "singletons/gyc_textprocessing.h"

#include <QByteArrayView>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>

#include <md4c.h>

#include <algorithm>
#include <vector>

namespace {

// Where the pictures of a Markdown text lie in its bytes, as the parser
// meets them.
struct MarkdownPictures
{
    const char *start = nullptr;
    const char *end = nullptr;

    struct Picture
    {
        // the address, as Qt's reader names the picture
        QByteArray address;
        // where it stands in the text (-1 where escapes or entities made
        // the parser name it otherwise)
        qsizetype addressAt = -1;
        qsizetype addressLength = 0;
        // where "![" stands, when something comes before it on its line;
        // -1 else
        qsizetype breakAt = -1;
        // where a search for its "![" starts
        qsizetype openFrom = 0;
    };
    QList<Picture> found;
    // the HTML blocks: where each starts and ends in the text
    QList<QPair<qsizetype, qsizetype>> htmlBlocks;
    bool inHtml = false;

    // how deep in a picture's description the parser is
    int inPicture = 0;
    // something was shown on the line so far
    bool lineHasContent = false;
    // the end of the last text met, where a search for "![" starts
    const char *lastTextEnd = nullptr;

    bool inText(const char *text, size_t size) const
    {
        return text != nullptr && text >= start && text + size <= end;
    }
};

int enterBlock(MD_BLOCKTYPE type, void *, void *userdata)
{
    auto *pictures = static_cast<MarkdownPictures *>(userdata);
    pictures->lineHasContent = false;
    pictures->inHtml = type == MD_BLOCK_HTML;
    return 0;
}

int enterSpan(MD_SPANTYPE type, void *detail, void *userdata)
{
    if (type != MD_SPAN_IMG)
        return 0;
    auto *pictures = static_cast<MarkdownPictures *>(userdata);
    ++pictures->inPicture;
    const MD_ATTRIBUTE &src = static_cast<const MD_SPAN_IMG_DETAIL *>(detail)->src;
    if (pictures->inPicture > 1 || src.size == 0)
        return 0;
    MarkdownPictures::Picture picture;
    picture.address = QByteArray(src.text, qsizetype(src.size));
    // The parser hands over the address as it stands in the text, unless
    // it had escapes or entities to resolve: such an address is not
    // rewritten (and still resolves against the text's folder).
    if (pictures->inText(src.text, src.size)) {
        picture.addressAt = src.text - pictures->start;
        picture.addressLength = qsizetype(src.size);
    }
    picture.openFrom = pictures->lastTextEnd != nullptr ? pictures->lastTextEnd - pictures->start : 0;
    if (pictures->lineHasContent) {
        // Between the text before the picture and the picture itself
        // stands only mark-up (an emphasis, a link's bracket, blanks).
        const char *from = pictures->lastTextEnd != nullptr ? pictures->lastTextEnd : pictures->start;
        const QByteArrayView rest(from, pictures->end - from);
        const qsizetype at = rest.indexOf("![");
        if (at >= 0)
            picture.breakAt = from - pictures->start + at;
    }
    pictures->found.append(picture);
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void *, void *userdata)
{
    auto *pictures = static_cast<MarkdownPictures *>(userdata);
    if (type == MD_SPAN_IMG && pictures->inPicture > 0 && --pictures->inPicture == 0)
        pictures->lineHasContent = true;
    return 0;
}

int leaveBlock(MD_BLOCKTYPE, void *, void *userdata)
{
    static_cast<MarkdownPictures *>(userdata)->inHtml = false;
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *userdata)
{
    auto *pictures = static_cast<MarkdownPictures *>(userdata);
    if (pictures->inText(text, size))
        pictures->lastTextEnd = text + size;
    if (pictures->inHtml && type == MD_TEXT_HTML && pictures->inText(text, size)) {
        const qsizetype at = text - pictures->start;
        QList<QPair<qsizetype, qsizetype>> &blocks = pictures->htmlBlocks;
        // (a block's lines come one by one)
        if (!blocks.isEmpty() && blocks.last().second >= 0 && blocks.last().second <= at
            && QByteArrayView(pictures->start + blocks.last().second, at - blocks.last().second).trimmed().isEmpty())
            blocks.last().second = at + qsizetype(size);
        else
            blocks.append({at, at + qsizetype(size)});
    }
    if (pictures->inPicture > 0)
        return 0;
    if (type == MD_TEXT_BR)
        pictures->lineHasContent = false;
    else if (type != MD_TEXT_SOFTBR && !QByteArrayView(text, size).trimmed().isEmpty())
        pictures->lineHasContent = true;
    return 0;
}

// The widths noted of the pictures of rendered Markdown, by path.
struct PictureWidths
{
    QMutex mutex;
    QHash<QString, int> widths;
};

PictureWidths &pictureWidths()
{
    static PictureWidths widths;
    return widths;
}

// The pictures of a Markdown text, found as Qt's reader finds them (false
// when the parser fails).
bool findPictures(const QByteArray &bytes, MarkdownPictures &pictures)
{
    pictures.start = bytes.constData();
    pictures.end = bytes.constData() + bytes.size();
    // the dialect Qt's reader reads Markdown in (its features are the
    // parser's flags)
    MD_PARSER parser = {};
    parser.flags = unsigned(QTextDocument::MarkdownDialectGitHub);
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    return md_parse(bytes.constData(), MD_SIZE(bytes.size()), &parser, &pictures) == 0;
}

// A picture's address resolved as Qt resolves it against a base address.
QUrl resolvedAddress(const QUrl &base, const QByteArray &address)
{
    return base.resolved(QUrl(QString::fromUtf8(address)));
}

bool isControl(char16_t u)
{
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7f && u < 0xa0);
}

} // namespace

QString GYCTextProcessing::prettifyJSON(QString json, int maxChars, int maxLines) const
{
    while (json.contains(QLatin1String("  ")))
        json.replace(QLatin1String("  "), QLatin1String(" "));
    json.remove(QLatin1Char('\n'));

    // A closing brace and its comma stay together: hide that comma from the
    // line breaking below.
    json.replace(QLatin1String("},"), QLatin1String("}COMMA"));
    for (const QString &mark : {QStringLiteral(","), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("{"),
                                QStringLiteral("}")})
        json.replace(mark, mark + QLatin1Char('\n'));
    for (const QString &mark : {QStringLiteral("]"), QStringLiteral("{"), QStringLiteral("}")})
        json.replace(mark, QLatin1Char('\n') + mark);
    json.replace(QLatin1String("}\nCOMMA"), QLatin1String("},"));

    // A brace opens one level for itself and one for its contents; a line
    // ending in a bracket opens one level for the array's contents.
    QString result;
    int level = -1;
    int lines = 0;
    const QStringList parts = json.split(QLatin1Char('\n'));
    for (const QString &untrimmed : parts) {
        const QString part = untrimmed.trimmed();
        if (part.isEmpty())
            continue;

        const bool opensObject = (part == QLatin1String("{"));
        const bool closesObject = (part == QLatin1String("}") || part == QLatin1String("},"));
        if (opensObject)
            ++level;
        else if (closesObject || part == QLatin1String("]"))
            --level;

        if ((maxChars >= 0 && result.size() + part.length() + 4 * qMax(0, level) + 1 > maxChars)
            || (maxLines >= 0 && lines == maxLines))
            break;
        ++lines;
        result += part.rightJustified(part.length() + 4 * level, QLatin1Char(' '));
        result += QLatin1Char('\n');

        if (opensObject || part.endsWith(QLatin1Char('[')))
            ++level;
        else if (closesObject)
            --level;
    }
    return result;
}

int GYCTextProcessing::jsonSourceLength(QString json, QString prettified) const
{
    qsizetype shown = 0;
    for (const QChar c : std::as_const(prettified))
        shown += !c.isSpace();
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json.at(i).isSpace())
            continue;
        if (shown == 0)
            return int(i);
        --shown;
    }
    return int(json.size());
}

void GYCTextProcessing::replaceUnprintable(QString &text)
{
    // a shorter line is judged together with the text around it
    constexpr qsizetype judged = 256;
    const qsizetype size = text.size();
    // the stand-ins before each position, and whether anything is to be
    // replaced at all (a text with nothing to replace is not copied)
    std::vector<qsizetype> standIns(size_t(size) + 1, 0);
    bool any = false;
    for (qsizetype k = 0; k < size; ++k) {
        const char16_t u = text.at(k).unicode();
        standIns[size_t(k) + 1] = standIns[size_t(k)] + (u == QChar::ReplacementCharacter ? 1 : 0);
        any = any || u == QChar::ReplacementCharacter || isControl(u);
    }
    if (!any)
        return;

    QChar *shown = text.data();
    for (qsizetype lineStart = 0; lineStart < size;) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && shown[lineEnd] != u'\n')
            ++lineEnd;
        qsizetype from = lineStart;
        qsizetype to = lineEnd;
        if (to - from < judged) {
            from = qMax<qsizetype>(0, from - (judged - (to - from)) / 2);
            to = qMin(size, from + judged);
            from = qMax<qsizetype>(0, to - judged);
        }
        const qsizetype undecodable = standIns[size_t(to)] - standIns[size_t(from)];
        const bool bytes = undecodable > 0 && undecodable * 8 >= to - from;
        for (qsizetype k = lineStart; k < lineEnd; ++k) {
            const char16_t u = shown[k].unicode();
            if (isControl(u) || (bytes && u >= 0x80))
                shown[k] = QChar::ReplacementCharacter;
        }
        lineStart = lineEnd + 1;
    }
}

GYCTextProcessing::GYCTextProcessing(QObject *parent)
    : QObject(parent)
{
}

void GYCTextProcessing::notePictureWidth(const QString &path, int width)
{
    PictureWidths &widths = pictureWidths();
    const QMutexLocker lock(&widths.mutex);
    // (a bound for a session that shows many texts)
    if (widths.widths.size() >= 4096 && !widths.widths.contains(path))
        widths.widths.clear();
    widths.widths.insert(path, width);
}

bool GYCTextProcessing::mayDrawNatively(const QString &text, qreal pointSize)
{
    const quint64 size = quint64(qMax<qint64>(0, qRound64(pointSize * 4))) << 32;
    QSet<quint64> added;
    // (each character of the Basic Multilingual Plane looked up once: a
    // stretch of a large file holds a few of them a million times)
    std::vector<bool> seen(0x10000, false);
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (c < 0x10000) {
            if (seen[c])
                continue;
            seen[c] = true;
        }
        const quint64 glyph = size | c;
        if (m_native.contains(glyph) || added.contains(glyph))
            continue;
        if (m_native.size() + added.size() >= nativeGlyphs)
            return false;
        added.insert(glyph);
    }
    m_native.unite(added);
    return true;
}

QString GYCTextProcessing::fittedPictureAddress(const QString &path, int width)
{
    return QLatin1String("image://inline/") + QString::number(width) + QLatin1String(":::")
           + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QStringList GYCTextProcessing::picturePaths(const QString &markdown, const QString &folder, QStringList *elsewhere)
{
    const QByteArray bytes = markdown.toUtf8();
    MarkdownPictures pictures;
    if (!findPictures(bytes, pictures))
        return {};
    const QUrl base = QUrl::fromLocalFile(folder + QLatin1Char('/'));
    QStringList paths;
    QSet<QString> seen;
    for (const MarkdownPictures::Picture &picture : std::as_const(pictures.found)) {
        const QUrl address = resolvedAddress(base, picture.address);
        const QString name = address.isLocalFile() ? address.toLocalFile() : address.toString();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        if (address.isLocalFile())
            paths.append(name);
        else if (elsewhere)
            elsewhere->append(name);
    }
    return paths;
}

QString GYCTextProcessing::markdownWithFittedPictures(const QString &markdown, const QString &folder, int width,
                                                      const QSet<QString> &missing)
{
    const QByteArray bytes = markdown.toUtf8();
    MarkdownPictures pictures;
    if (!findPictures(bytes, pictures) || (pictures.found.isEmpty() && pictures.htmlBlocks.isEmpty()))
        return markdown;

    // what goes in, and where
    QMap<qsizetype, QPair<qsizetype, QByteArray>> edits;

    // Comments in HTML blocks are left out: Qt's reader takes such a block
    // line by line, and shows the lines after a comment's first as text.
    for (const auto &[blockStart, blockEnd] : std::as_const(pictures.htmlBlocks)) {
        const QByteArrayView block(bytes.constData() + blockStart, blockEnd - blockStart);
        for (qsizetype open = block.indexOf("<!--"); open >= 0; open = block.indexOf("<!--", open)) {
            const qsizetype close = block.indexOf("-->", open + 4);
            const qsizetype end = close < 0 ? block.size() : close + 3;
            edits.insert(blockStart + open, {end - open, QByteArray()});
            open = end;
        }
    }

    // (a reference used by several pictures is one place)
    std::sort(pictures.found.begin(), pictures.found.end(),
              [](const auto &a, const auto &b) { return a.addressAt < b.addressAt; });
    QHash<qsizetype, QString> pathAt;
    const QUrl base = QUrl::fromLocalFile(folder + QLatin1Char('/'));
    for (const MarkdownPictures::Picture &picture : std::as_const(pictures.found)) {
        if (picture.addressAt < 0 || pathAt.contains(picture.addressAt))
            continue;
        const QUrl address = resolvedAddress(base, picture.address);
        if (address.isLocalFile()) // else a web address, data, a resource: not read from disk here
            pathAt.insert(picture.addressAt, address.toLocalFile());
    }

    {
        PictureWidths &widths = pictureWidths();
        const QMutexLocker lock(&widths.mutex);
        for (const MarkdownPictures::Picture &picture : std::as_const(pictures.found)) {
            const QString path = pathAt.value(picture.addressAt);
            if (path.isEmpty())
                continue;
            // A picture whose file is missing shows its description, as a
            // browser shows it: "![description](address)" gives way to it.
            if (missing.contains(path)) {
                const qsizetype close = bytes.lastIndexOf("](", picture.addressAt);
                const qsizetype open = bytes.indexOf("![", picture.openFrom);
                const qsizetype end = bytes.indexOf(')', picture.addressAt + picture.addressLength);
                if (open >= 0 && close > open && end > close) {
                    edits.insert(open, {end + 1 - open, bytes.mid(open + 2, close - open - 2)});
                    continue;
                }
            }
            edits.insert(picture.addressAt, {picture.addressLength, fittedPictureAddress(path, width).toLatin1()});
            if (picture.breakAt >= 0 && widths.widths.value(path, 0) >= width)
                edits.insert(picture.breakAt, {0, "<br/>"});
        }
    }
    if (edits.isEmpty())
        return markdown;
    QByteArray rewritten;
    rewritten.reserve(bytes.size());
    qsizetype copied = 0;
    for (auto edit = edits.cbegin(); edit != edits.cend(); ++edit) {
        if (edit.key() < copied)
            continue;
        rewritten += bytes.mid(copied, edit.key() - copied);
        rewritten += edit.value().second;
        copied = edit.key() + edit.value().first;
    }
    rewritten += bytes.mid(copied);
    return QString::fromUtf8(rewritten);
}
