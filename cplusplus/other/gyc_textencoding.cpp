#include "other/gyc_textencoding.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <algorithm>
#include <limits>
#include <optional>

#include <langinfo.h>

#include <uchardet/uchardet.h>
#include <unicode/ucsdet.h>

namespace {

// Whether name is an encoding Qt reads in which every byte is a character.
bool singleBytes(const QByteArray &name)
{
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    for (int byte = 0; byte < 256; ++byte) {
        const char b = char(byte);
        if (QString(decoder.decode(QByteArrayView(&b, 1))).size() != 1)
            return false;
    }
    return true;
}

// Windows-1252 for Latin-1, which it agrees with on every printable
// character (and has printable characters where Latin-1 has controls).
QByteArray widenedLatin1(const QByteArray &name)
{
    QByteArray plain = name.toLower();
    plain.replace('-', "").replace('_', "");
    if ((plain == "iso88591" || plain == "latin1") && singleBytes("windows-1252"))
        return QByteArrayLiteral("windows-1252");
    return name;
}

// UTF-8 in head: its characters of more than one byte, and the sequences
// that are none (a sequence cut by the end of a head that is not whole is
// neither).
struct Utf8Count
{
    qsizetype characters = 0;
    qsizetype invalid = 0;
};

Utf8Count countUtf8(QByteArrayView head, bool whole)
{
    Utf8Count count;
    const auto *d = reinterpret_cast<const uchar *>(head.data());
    const qsizetype n = head.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = d[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = (c >= 0xc2 && c <= 0xdf) ? 2 : (c >= 0xe0 && c <= 0xef) ? 3 : (c >= 0xf0 && c <= 0xf4) ? 4 : 0;
        bool valid = length > 0;
        // the bytes there are must continue it
        for (int k = 1; valid && k < length && i + k < n; ++k)
            valid = (d[i + k] & 0xc0) == 0x80;
        // no overlong forms, no surrogates, nothing above U+10FFFF
        if (valid && length > 2 && i + 1 < n) {
            const uchar second = d[i + 1];
            valid = !(c == 0xe0 && second < 0xa0) && !(c == 0xed && second > 0x9f) && !(c == 0xf0 && second < 0x90)
                    && !(c == 0xf4 && second > 0x8f);
        }
        if (valid && i + length > n) {
            // cut by the end
            if (!whole)
                break;
            valid = false;
        }
        if (valid) {
            ++count.characters;
            i += length;
        } else {
            ++count.invalid;
            ++i;
        }
    }
    return count;
}

// UTF-32 without a mark: every unit of the head a character (the zero
// bytes above each one's value), and one that is no NUL at least.
bool isUtf32(QByteArrayView head, bool littleEndian)
{
    const auto *d = reinterpret_cast<const uchar *>(head.data());
    const qsizetype units = head.size() / 4;
    bool any = false;
    for (qsizetype k = 0; k < units; ++k) {
        const uchar *b = d + 4 * k;
        const char32_t u = littleEndian ? (char32_t(b[3]) << 24 | char32_t(b[2]) << 16 | char32_t(b[1]) << 8 | b[0])
                                        : (char32_t(b[0]) << 24 | char32_t(b[1]) << 16 | char32_t(b[2]) << 8 | b[3]);
        if (u > 0x10ffff || (u >= 0xd800 && u <= 0xdfff))
            return false;
        any = any || u != 0;
    }
    return any;
}

// UTF-16 without a mark: units whose high byte is zero (letters of the
// Latin alphabets, digits, blanks and line breaks) throughout the head, in
// each of its parts (up to eight, of 32 units or more); zero low bytes
// (U+3000, U+4E00, ...) only now and then; and most of those units beside
// one another or beside a unit that is no two bytes of printable ASCII.
// (A list of ASCII names that zero bytes end, as find -print0 writes it,
// reads as one such unit, its zero byte and the last letter, among units
// of two ASCII letters each.)
bool isUtf16(QByteArrayView head, bool littleEndian)
{
    const auto *d = reinterpret_cast<const uchar *>(head.data());
    const qsizetype units = head.size() / 2;
    if (units == 0)
        return false;
    const auto low = [&](qsizetype k) { return d[2 * k + (littleEndian ? 0 : 1)]; };
    const auto high = [&](qsizetype k) { return d[2 * k + (littleEndian ? 1 : 0)]; };
    const auto printable = [](uchar b) { return b >= 0x20 && b < 0x7f; };
    const auto asciiPair = [&](qsizetype k) { return k >= 0 && k < units && printable(low(k)) && printable(high(k)); };
    const qsizetype parts = qBound(qsizetype(1), units / 32, qsizetype(8));
    QList<bool> partTold(parts, false);
    qsizetype highZero = 0;
    qsizetype lowZero = 0;
    qsizetype amongAscii = 0;
    for (qsizetype k = 0; k < units; ++k) {
        if (high(k) == 0 && low(k) != 0) {
            ++highZero;
            partTold[k * parts / units] = true;
            if (asciiPair(k - 1) && asciiPair(k + 1))
                ++amongAscii;
        } else if (low(k) == 0 && high(k) != 0) {
            ++lowZero;
        }
    }
    return highZero > 0 && lowZero * 8 <= highZero && amongAscii * 2 <= highZero && !partTold.contains(false);
}

// UTF-16 or UTF-32 without a mark, by the pattern of the head's zero bytes.
std::optional<QStringConverter::Encoding> unmarkedWide(QByteArrayView head)
{
    if (!head.contains('\0'))
        return std::nullopt;
    if (isUtf32(head, true))
        return QStringConverter::Utf32LE;
    if (isUtf32(head, false))
        return QStringConverter::Utf32BE;
    if (isUtf16(head, true))
        return QStringConverter::Utf16LE;
    if (isUtf16(head, false))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// A legacy encoding by a name Qt reads it by; empty name for none.
struct Legacy
{
    QByteArray name;
    bool multiByte = false;
};

// The multi-byte legacy encodings, by the names the detectors give them
// (upper case) and the names they are read by.
const QList<QPair<QByteArray, QByteArray>> &multiByteEncodings()
{
    static const QList<QPair<QByteArray, QByteArray>> names = {
        {"SHIFT_JIS", "Shift_JIS"}, {"EUC-JP", "EUC-JP"},   {"EUC-KR", "EUC-KR"}, {"EUC-TW", "EUC-TW"},
        {"UHC", "windows-949"},     {"GB18030", "GB18030"}, {"BIG5", "Big5"},
        {"ISO-2022-JP", "ISO-2022-JP"}, {"ISO-2022-KR", "ISO-2022-KR"}, {"ISO-2022-CN", "ISO-2022-CN"}};
    return names;
}

// The encoding a detector names, where Qt reads it and it is a legacy one:
// one of the multi-byte ones above, or one in which every byte is a
// character.
Legacy readable(const QByteArray &detected)
{
    const QByteArray upper = detected.toUpper();
    if (upper.isEmpty() || upper.startsWith("UTF-") || upper == "ASCII")
        return {};
    for (const auto &[known, name] : multiByteEncodings()) {
        if (upper == known)
            return QStringDecoder(name.constData()).isValid() ? Legacy{name, true} : Legacy{};
    }
    if (!singleBytes(detected))
        return {};
    // (uchardet names them in upper case)
    if (upper.startsWith("WINDOWS-"))
        return {widenedLatin1("windows-" + upper.mid(8)), false};
    return {widenedLatin1(upper), false};
}

// The lines of head that hold what `holds` looks for, up to 64 KB: a few
// of them among many others (a log, a settings file) still tell.
template<typename Holds>
QByteArray linesHolding(QByteArrayView head, Holds holds)
{
    constexpr qsizetype sampleBytes = 64 * 1024;
    QByteArray sample;
    for (qsizetype lineStart = 0; lineStart < head.size() && sample.size() < sampleBytes;) {
        qsizetype lineEnd = head.indexOf('\n', lineStart);
        lineEnd = lineEnd < 0 ? head.size() : lineEnd + 1;
        const QByteArrayView line = head.sliced(lineStart, lineEnd - lineStart);
        if (holds(line))
            sample += line;
        lineStart = lineEnd;
    }
    return sample;
}

// The lines of head that are not all ASCII.
QByteArray nonAsciiLines(QByteArrayView head)
{
    return linesHolding(head, [](QByteArrayView line) {
        return std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) >= 0x80; });
    });
}

// What uchardet names for sample.
Legacy byUchardet(const QByteArray &sample)
{
    uchardet_t detector = uchardet_new();
    if (detector == nullptr)
        return {};
    QByteArray name;
    if (uchardet_handle_data(detector, sample.constData(), size_t(sample.size())) == 0) {
        uchardet_data_end(detector);
        name = QByteArray(uchardet_get_charset(detector));
    }
    uchardet_delete(detector);
    return readable(name);
}

// What ICU's charset detector names for sample where it is sure of it: its
// likeliest legacy encoding at a confidence of 50 or more (of 100), no
// other as likely. (Unicode was ruled out before; EBCDIC has other line
// breaks.)
Legacy byIcu(const QByteArray &sample)
{
    QList<QPair<QByteArray, int>> candidates;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *detector = ucsdet_open(&status);
    if (U_FAILURE(status))
        return {};
    ucsdet_setText(detector, sample.constData(), int32_t(sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch **matches = U_SUCCESS(status) ? ucsdet_detectAll(detector, &count, &status) : nullptr;
    for (int32_t k = 0; matches != nullptr && U_SUCCESS(status) && k < count; ++k) {
        const char *name = ucsdet_getName(matches[k], &status);
        const int32_t confidence = ucsdet_getConfidence(matches[k], &status);
        if (U_SUCCESS(status) && name != nullptr) {
            const QByteArray found(name);
            if (!found.startsWith("UTF-") && !found.startsWith("IBM"))
                candidates.append({found, int(confidence)});
        }
    }
    ucsdet_close(detector);
    if (candidates.isEmpty() || candidates.first().second < 50)
        return {};
    if (candidates.size() > 1 && candidates.at(1).second >= candidates.first().second)
        return {};
    return readable(candidates.first().first);
}

QString decodedAs(const QByteArray &data, const QByteArray &name)
{
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(data);
}

// The letters (in lower case) beyond ASCII that a language of the Latin,
// Cyrillic or Greek script writes, and how rare its letters are among
// texts: 0 for those of Western Europe (all in Latin-1), Russian,
// Ukrainian and the other Cyrillic ones, and Greek; 1 for those of
// Central Europe and Turkish; 3 for the Baltic ones, Esperanto, Maltese.
struct Language
{
    const char16_t *letters;
    int rarity;
};

const QList<Language> &languages()
{
    static const QList<Language> known = {
        // Spanish, Portuguese, French, Italian, German, Dutch, Catalan
        {u"áéíóúñü", 0},
        {u"áâãàçéêíóôõú", 0},
        {u"àâæçéèêëîïôœùûüÿ", 0},
        {u"àèéìíòóùî", 0},
        {u"äöüß", 0},
        {u"áéíóúëïèöü", 0},
        {u"àçèéíïòóúü", 0},
        // Danish, Norwegian, Swedish, Finnish; Icelandic
        {u"åäöæøéü", 0},
        {u"áðéíóúýþæö", 0},
        // Czech, Slovak, Polish, Hungarian, Romanian, Croatian and
        // Slovenian, Turkish, Estonian
        {u"áčďéěíňóřšťúůýž", 1},
        {u"áäčďéíĺľňóôŕšťúýž", 1},
        {u"ąćęłńóśźż", 1},
        {u"áéíóöőúüű", 1},
        {u"ăâîșțşţ", 1},
        {u"čćđšž", 1},
        {u"çğıöşüâî", 1},
        {u"äöõüšž", 1},
        // Latvian, Lithuanian, Esperanto, Maltese
        {u"āčēģīķļņšūž", 3},
        {u"ąčęėįšųūž", 3},
        {u"ĉĝĥĵŝŭ", 3},
        {u"ċġħżàèìòù", 3},
        // Russian, Ukrainian, Belarusian, Bulgarian, Serbian, Macedonian
        {u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", 0},
        {u"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя", 0},
        {u"абвгдеёжзійклмнопрстуўфхцчшыьэюя", 0},
        {u"абвгдежзийклмнопрстуфхцчшщъьюя", 0},
        {u"абвгдђежзијклљмнњопрстћуфхцчџш", 0},
        {u"абвгдѓежзѕијклљмнњопрстќуфхцчџш", 0},
        // Greek
        {u"άέήίΰαβγδεζηθικλμνξοπρςστυφχψωϊϋόύώ", 0},
    };
    return known;
}

// What a reading of a text costs: the more, the less likely it is what
// the text's bytes were written as.
// - 10 for a control character, a byte that is no character or a code
//   point that is none;
// - 3 for a symbol (©, ¼, ¶, ╤, ...) in a word: beside a letter, and on
//   its other side a letter, a blank or another such symbol (not a digit:
//   "20°C");
// - 3 for two letters of different scripts side by side;
// - where short: the fit of its letters beyond ASCII to one language, the
//   one they fit best: that language's rarity, and 2 for each letter of
//   the Latin, Cyrillic or Greek script it does not write (ņ and ķ among
//   Spanish words cost a language that few texts are in; ø and ì among
//   Czech ones letters of no one language).
int costOf(const QString &text, bool shortText)
{
    const QList<uint> points = text.toUcs4();
    const auto isSymbol = [](uint c) {
        if (c < 0x80)
            return false;
        switch (QChar::category(c)) {
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
        case QChar::Number_Other:
            return true;
        case QChar::Punctuation_Other:
            // (not Spanish ¡ and ¿, not Catalan ·, nor the general
            // punctuation: …, †, ‰)
            return c < 0x100 && c != 0xa1 && c != 0xbf && c != 0xb7;
        default:
            return false;
        }
    };
    const auto isLetter = [](uint c) { return QChar::isLetter(c); };
    const auto scriptOf = [](uint c) {
        const QChar::Script script = QChar::script(c);
        return script == QChar::Script_Inherited || script == QChar::Script_Common ? QChar::Script_Unknown : script;
    };

    int cost = 0;
    QHash<uint, int> letters;
    for (qsizetype k = 0; k < points.size(); ++k) {
        const uint c = points.at(k);
        if (c < 0x80) {
            if (k > 0 && isLetter(c) && isLetter(points.at(k - 1)) && points.at(k - 1) >= 0x80
                && scriptOf(points.at(k - 1)) != scriptOf(c))
                cost += 3;
            continue;
        }
        const QChar::Category category = QChar::category(c);
        if (c == QChar::ReplacementCharacter || category == QChar::Other_Control || category == QChar::Other_NotAssigned) {
            cost += 10;
            continue;
        }
        if (isLetter(c)) {
            if (k > 0 && isLetter(points.at(k - 1)) && scriptOf(points.at(k - 1)) != scriptOf(c))
                cost += 3;
            const QChar::Script script = QChar::script(c);
            if (script == QChar::Script_Latin || script == QChar::Script_Cyrillic || script == QChar::Script_Greek)
                ++letters[QChar::toLower(c)];
            continue;
        }
        if (isSymbol(c)) {
            const auto blank = [&](qsizetype at) {
                return at < 0 || at >= points.size() || QChar::isSpace(points.at(at)) || isSymbol(points.at(at));
            };
            const auto letter = [&](qsizetype at) { return at >= 0 && at < points.size() && isLetter(points.at(at)); };
            if ((letter(k - 1) && (letter(k + 1) || blank(k + 1))) || (letter(k + 1) && blank(k - 1)))
                cost += 3;
        }
    }

    if (shortText && !letters.isEmpty()) {
        int fit = std::numeric_limits<int>::max();
        for (const Language &language : languages()) {
            const QStringView written(language.letters);
            int outside = 0;
            for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
                if (it.key() > 0xffff || !written.contains(QChar(char16_t(it.key()))))
                    outside += it.value();
            }
            fit = std::min(fit, language.rarity + 2 * outside);
        }
        cost += fit;
    }
    return cost;
}

// The multi-byte encodings that are 7-bit, switching character sets by
// escape sequences (ISO-2022): what a detector names for a head in ASCII
// that holds an escape or a shift byte.
Legacy escapedOf(QByteArrayView head)
{
    const QByteArray sample =
        linesHolding(head, [](QByteArrayView line) { return line.contains('\x1b') || line.contains('\x0e'); });
    if (sample.isEmpty())
        return {};
    for (const Legacy &named : {byUchardet(sample), byIcu(sample)}) {
        if (named.multiByte && named.name.startsWith("ISO-2022"))
            return named;
    }
    return {};
}

// The legacy encoding of a head that is neither UTF-8 nor UTF-16 or UTF-32.
Legacy legacyOf(QByteArrayView head)
{
    const QByteArray sample = nonAsciiLines(head);
    const Legacy named = byUchardet(sample);
    if (named.multiByte)
        return named;

    // The readings to weigh, the more likely first where they cost the
    // same: what uchardet names (and KOI8-U beside KOI8-R, which it never
    // names: the two differ in eight bytes, box-drawing signs in KOI8-R),
    // what ICU is sure of, the locale's 8-bit encoding, Windows-1252.
    QList<QByteArray> candidates;
    const auto add = [&](const QByteArray &name) {
        if (!name.isEmpty() && !candidates.contains(name))
            candidates.append(name);
    };
    add(named.name);
    if (named.name == "KOI8-R" && singleBytes("KOI8-U"))
        add(QByteArrayLiteral("KOI8-U"));
    const Legacy sure = byIcu(sample);
    if (!sure.multiByte)
        add(sure.name);
    add(GYCTextEncoding::eightBitEncoding());
    if (singleBytes("windows-1252"))
        add(QByteArrayLiteral("windows-1252"));

    // Few characters tell the detectors little: a short text is weighed by
    // the letters each reading gives too.
    const auto nonAscii = std::count_if(sample.cbegin(), sample.cend(), [](char c) { return uchar(c) >= 0x80; });
    const bool shortText = nonAscii < GYCTextEncoding::shortTextBytes;
    QByteArray best;
    int bestCost = std::numeric_limits<int>::max();
    for (const QByteArray &name : std::as_const(candidates)) {
        const int cost = costOf(decodedAs(sample, name), shortText);
        if (cost < bestCost) {
            best = name;
            bestCost = cost;
        }
    }
    return {best, false};
}

QByteArray unicodeName(QStringConverter::Encoding encoding)
{
    return QByteArray(QStringConverter::nameForEncoding(encoding));
}

} // namespace

int GYCTextEncoding::Result::unit() const
{
    if (!unicode || encoding == QStringConverter::Utf8)
        return 1;
    return int(GYCTextEncoding::markLength(encoding));
}

QStringDecoder GYCTextEncoding::Result::decoder() const
{
    if (unicode)
        return QStringDecoder(encoding);
    return QStringDecoder(name.constData());
}

QString GYCTextEncoding::Result::decode(QByteArrayView data) const
{
    QStringDecoder d = decoder();
    return d.decode(data);
}

GYCTextEncoding::Result GYCTextEncoding::detect(QByteArrayView head, bool whole)
{
    Result result;
    const auto unicode = [&](QStringConverter::Encoding encoding) {
        result.encoding = encoding;
        result.name = unicodeName(encoding);
        return result;
    };
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(head)) {
        result.markLength = markLength(*marked);
        return unicode(*marked);
    }
    const Utf8Count utf8 = countUtf8(head, whole);
    if (utf8.characters > 0 && utf8.invalid <= utf8.characters)
        return unicode(QStringConverter::Utf8);
    if (const std::optional<QStringConverter::Encoding> wide = unmarkedWide(head))
        return unicode(*wide);
    if (utf8.characters == 0 && utf8.invalid == 0) {
        const Legacy escaped = escapedOf(head);
        if (escaped.name.isEmpty())
            return unicode(QStringConverter::Utf8);
        result.unicode = false;
        result.name = escaped.name;
        result.multiByte = true;
        return result;
    }

    const Legacy legacy = legacyOf(head);
    result.unicode = false;
    result.name = legacy.name;
    result.multiByte = legacy.multiByte;
    return result;
}

qsizetype GYCTextEncoding::markLength(QStringConverter::Encoding encoding)
{
    switch (encoding) {
    case QStringConverter::Utf8:
        return 3;
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        return 2;
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return 4;
    default:
        return 0;
    }
}

QByteArray GYCTextEncoding::eightBitEncoding()
{
    static const QByteArray chosen = [] {
        const QByteArray locale = QByteArray(::nl_langinfo(CODESET));
        const QByteArray lower = locale.toLower();
        if (!locale.isEmpty() && !lower.contains("utf") && lower != "ansi_x3.4-1968" && lower != "ascii"
            && singleBytes(locale))
            return widenedLatin1(locale);
        if (singleBytes("windows-1252"))
            return QByteArray("windows-1252");
        return QByteArray("ISO-8859-1");
    }();
    return chosen;
}
