#include "other/gyc_textfonts.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

constexpr char32_t codePoints = 0x110000;

// Characters below this are in every font the text viewer is shown in.
constexpr char32_t plain = 0x80;

char32_t codePointAt(const QString &text, qsizetype at, qsizetype *length)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    }
    *length = 1;
    return c.unicode();
}

} // namespace

GYCTextFonts::GYCTextFonts(QObject *parent)
    : QObject(parent)
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &GYCTextFonts::nextTurn);
}

GYCTextFonts::~GYCTextFonts() = default;

QString GYCTextFonts::keep(const QFont &font, int pointSize)
{
    // A copy of its own (a copy of the QFont would share what the text
    // item's font and the scene graph's thread use), the same font as far
    // as the font cache can tell.
    QFont own;
    own.fromString(font.toString());
    own.setPointSize(qMax(1, pointSize));
    own.setKerning(font.kerning());
    own.setHintingPreference(font.hintingPreference());
    const QString key = own.key();
    const auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](const auto &kept) { return kept.first == key; });
    if (found != m_kept.end()) {
        const auto kept = *found;
        m_kept.erase(found);
        m_kept.append(kept);
        return key;
    }
    m_kept.append({key, Kept{own, QBitArray(int(codePoints))}});
    // the oldest that no text waits for goes
    for (qsizetype k = 0; m_kept.size() > sizesKept && k < m_kept.size() - 1;) {
        const QString &old = m_kept.at(k).first;
        if (std::any_of(m_jobs.cbegin(), m_jobs.cend(), [&](const Job &job) { return job.font == old; }))
            ++k;
        else
            m_kept.removeAt(k);
    }
    return key;
}

void GYCTextFonts::prepare(const QString &text, const QFont &font, int pointSize, const QJSValue &then)
{
    Job job{text, keep(font, pointSize), 0, then};
    if (!m_jobs.isEmpty()) {
        m_jobs.append(job);
        return;
    }
    if (work(job)) {
        finish(job);
        return;
    }
    m_jobs.append(job);
    emit busyChanged();
    m_turn.start();
}

bool GYCTextFonts::work(Job &job)
{
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const auto &k) { return k.first == job.font; });
    if (kept == m_kept.end())
        return true;
    QFont &font = kept->second.font;
    QBitArray &done = kept->second.done;
    const QString &text = job.text;
    const auto isNew = [&](char32_t c) { return c >= plain && c < codePoints && !done.testBit(int(c)); };

    QTextOption option;
    // as the text item lays out text drawn with Qt's own glyphs (the
    // fonts are the same either way)
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);

    QElapsedTimer turn;
    turn.start();
    int laidOut = 0;
    while (job.at < text.size()) {
        // the next character new to the font, with the one before it (a
        // mark takes the script of what it follows)
        qsizetype length = 1;
        qsizetype from = job.at;
        qsizetype before = -1;
        while (from < text.size() && !isNew(codePointAt(text, from, &length))) {
            before = from;
            from += length;
        }
        if (from >= text.size()) {
            job.at = from;
            break;
        }
        const qsizetype start = (before >= 0 && text.at(before) != QLatin1Char('\n')) ? before : from;
        // up to charactersPerPiece new ones, within the line
        int fresh = 0;
        qsizetype end = from;
        while (end < text.size() && fresh < charactersPerPiece && text.at(end) != QLatin1Char('\n')) {
            const char32_t c = codePointAt(text, end, &length);
            if (isNew(c)) {
                done.setBit(int(c));
                ++fresh;
            }
            end += length;
        }
        QTextLayout layout(text.mid(start, end - start), font);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        job.at = end;
        laidOut += fresh;
        if (laidOut >= charactersPerTurn || turn.elapsed() >= turnMs)
            break;
    }
    return job.at >= text.size();
}

void GYCTextFonts::nextTurn()
{
    if (m_jobs.isEmpty())
        return;
    if (work(m_jobs.first())) {
        const Job job = m_jobs.takeFirst();
        if (m_jobs.isEmpty())
            emit busyChanged();
        else
            m_turn.start();
        finish(job);
        return;
    }
    m_turn.start();
}

void GYCTextFonts::finish(Job job)
{
    if (!job.then.isCallable())
        return;
    const QJSValue result = job.then.call();
    if (result.isError())
        qWarning() << "Error after the fonts of a text were loaded:" << result.toString();
}
