#include "singletons/gyc_textprocessing.h"

#include <QStringList>
#include <QTextDocument>
#include <QUrl>

#include <md4c.h>

#include <algorithm>
#include <vector>

namespace {

// Where the addresses of a Markdown text's pictures lie in its bytes.
struct PictureAddresses
{
    const char *start = nullptr;
    const char *end = nullptr;
    // offset and length of each, as the parser met them
    QList<QPair<qsizetype, qsizetype>> found;
};

int enterSpan(MD_SPANTYPE type, void *detail, void *userdata)
{
    if (type != MD_SPAN_IMG)
        return 0;
    auto *addresses = static_cast<PictureAddresses *>(userdata);
    const MD_ATTRIBUTE &src = static_cast<const MD_SPAN_IMG_DETAIL *>(detail)->src;
    // The parser hands over the address as it stands in the text, unless
    // it had escapes or entities to resolve: such an address stays as it
    // is (and still resolves against the text's folder, in the provider).
    if (src.text != nullptr && src.size > 0 && src.text >= addresses->start && src.text + src.size <= addresses->end)
        addresses->found.append({src.text - addresses->start, qsizetype(src.size)});
    return 0;
}

int noBlock(MD_BLOCKTYPE, void *, void *)
{
    return 0;
}

int noSpan(MD_SPANTYPE, void *, void *)
{
    return 0;
}

int noText(MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *)
{
    return 0;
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

QString GYCTextProcessing::markdownWithFittedPictures(const QString &markdown, const QString &folder, int width) const
{
    const QByteArray bytes = markdown.toUtf8();
    PictureAddresses addresses;
    addresses.start = bytes.constData();
    addresses.end = bytes.constData() + bytes.size();
    // the dialect Qt's reader reads Markdown in (its features are the
    // parser's flags)
    MD_PARSER parser = {};
    parser.flags = unsigned(QTextDocument::MarkdownDialectGitHub);
    parser.enter_block = noBlock;
    parser.leave_block = noBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = noSpan;
    parser.text = noText;
    if (md_parse(bytes.constData(), MD_SIZE(bytes.size()), &parser, &addresses) != 0 || addresses.found.isEmpty())
        return markdown;

    // (a reference used by several pictures is one place)
    std::sort(addresses.found.begin(), addresses.found.end());
    const QUrl base = QUrl::fromLocalFile(folder + QLatin1Char('/'));
    QByteArray rewritten;
    rewritten.reserve(bytes.size());
    qsizetype copied = 0;
    for (const auto &[offset, length] : std::as_const(addresses.found)) {
        if (offset < copied)
            continue;
        // resolved as Qt resolves it against a base address
        const QUrl address = base.resolved(QUrl(QString::fromUtf8(bytes.mid(offset, length))));
        if (!address.isLocalFile())
            continue; // a web address, data, a resource: not read from disk here
        rewritten += bytes.mid(copied, offset - copied);
        rewritten += "image://inline/" + QByteArray::number(width) + ":::"
                     + QUrl::toPercentEncoding(address.toLocalFile());
        copied = offset + length;
    }
    rewritten += bytes.mid(copied);
    return QString::fromUtf8(rewritten);
}
