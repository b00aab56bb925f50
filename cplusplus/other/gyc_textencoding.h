#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>

// The encoding a text is read in, told by its head (its first bytes): the
// one decision that every view of a text, its search and its copy share.
//
// In this order:
// 1. the encoding a byte-order mark names (UTF-8, UTF-16, UTF-32);
// 2. UTF-8, where the head holds characters of more than one byte in it
//    and no more bytes that are no UTF-8 than such characters (a text with
//    a damaged byte stays UTF-8; zero bytes are characters like any other;
//    a character cut by the end of a head that is not the whole text
//    counts for neither);
// 3. UTF-16 or UTF-32 without a mark, where the head's zero bytes follow
//    the pattern of one of them through the whole head (a head in ASCII
//    with zero bytes among it is judged this way too);
// 4. pure ASCII (zero bytes included) as UTF-8, unless it holds escape
//    sequences of ISO-2022 (JP, KR, CN) that uchardet or ICU's charset
//    detector names;
// 5. a legacy encoding, told by the lines of the head that are not ASCII.
//    A multi-byte encoding uchardet names (Shift-JIS, EUC-JP, EUC-KR,
//    EUC-TW, UHC, GB18030, Big5) stands. Else a few readings are weighed
//    by what each gives: what uchardet names (and KOI8-U beside KOI8-R),
//    what ICU's charset detector is sure of (a confidence of 50 or more,
//    no other as likely), the locale's 8-bit encoding, Windows-1252. A
//    reading costs for control characters and bytes that are none, for
//    symbols in words (©, ¼, box-drawing signs), for letters of two
//    scripts side by side, and in a short text (under shortTextBytes bytes
//    that are not ASCII) for letters that fit no one language or only a
//    rare one. The cheapest wins, the first of them where they cost the
//    same. Latin-1 is read as Windows-1252, which agrees with it on every
//    printable character.
class GYCTextEncoding
{
public:
    struct Result
    {
        // The encoding's name as Qt's decoders know it ("UTF-8", "UTF-16LE",
        // "windows-1252", "KOI8-R", "Shift_JIS", ...).
        QByteArray name = QByteArrayLiteral("UTF-8");
        // A Unicode encoding (then encoding tells which), else a legacy one
        // known by name only.
        bool unicode = true;
        QStringConverter::Encoding encoding = QStringConverter::Utf8;
        // the bytes of the byte-order mark the head starts with, 0 for none
        qsizetype markLength = 0;
        // a legacy encoding with characters of more than one byte; in the
        // other legacy encodings each byte is one character
        bool multiByte = false;

        // The bytes of a code unit: 1, or 2 and 4 in UTF-16 and UTF-32.
        int unit() const;
        // A decoder of the encoding that leaves out the byte-order mark at
        // the start of what it is given first.
        QStringDecoder decoder() const;
        // data (the head, say) decoded as the text viewer reads it, without
        // the mark.
        QString decode(QByteArrayView data) const;
    };

    // whole: head is all of the text (a character cut at its end is then
    // damaged, not cut).
    static Result detect(QByteArrayView head, bool whole = false);

    // Below this many bytes that are not ASCII, the letters each reading
    // of a text gives weigh too: the detectors tell little of so few.
    static constexpr qsizetype shortTextBytes = 64;

    // The length of a byte-order mark of the encoding.
    static qsizetype markLength(QStringConverter::Encoding encoding);
    // The 8-bit encoding read when nothing else tells: the locale's where
    // every byte is a character in it, else Windows-1252.
    static QByteArray eightBitEncoding();
};
