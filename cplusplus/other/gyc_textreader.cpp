/*
 * Runs the excerpt read and the replacement of unprintable characters as one job on m_work, and
 * emits finished() with the map that job returns.
 */
#include "other/gyc_textreader.h"

#include "singletons/gyc_scriptsimages.h"
#include "singletons/gyc_textprocessing.h"

GYCTextReader::GYCTextReader(QObject *parent)
    : QObject(parent)
{
}

void GYCTextReader::read(const QString &path, int maxChars)
{
    // Only the second lambda captures this; the first works from its own copies of path and
    // maxChars.
    m_work.run<QVariantMap>(
        [path, maxChars]() {
            QVariantMap excerpt = GYCScriptsImages::get().getTextFileExcerpt(path, maxChars);
            QString text = excerpt.value(QStringLiteral("text")).toString();
            GYCTextProcessing::replaceUnprintable(text);
            // The cleaned text is written back over the "text" entry, and every other entry of the
            // excerpt passes through unchanged.
            excerpt.insert(QStringLiteral("text"), text);
            return excerpt;
        },
        [this](const QVariantMap &excerpt) { emit finished(excerpt); });
}
