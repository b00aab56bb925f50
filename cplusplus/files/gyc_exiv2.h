#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reading a file's metadata through Exiv2. Every call parses an outside
// file, so all of Exiv2 stays inside its exception handling here; callers
// get a neutral answer when the file cannot be read.
namespace GYCExiv2 {

struct XmpEntry
{
    QString family;
    QString group;
    QString tag;
    QString value;

    // An "Xmp" entry of the given group and tag with exactly this value.
    bool is(const char *groupName, const char *tagName, const char *text) const
    {
        return family == QLatin1String("Xmp") && group == QLatin1String(groupName) && tag == QLatin1String(tagName)
               && value == QLatin1String(text);
    }
};

// The XMP entries of a file in their stored order; empty when it has none
// or cannot be read (logged). ok, when given, tells the two apart.
QList<XmpEntry> readXmp(const QString &path, bool *ok = nullptr);

// Whether Exiv2 reads metadata of a file that starts with head (the
// first bytes of the file, from memory).
bool knowsType(const QByteArray &head);

// The EXIF orientation, 1 to 8; 1 when absent, invalid or unreadable
// (logged).
int readExifOrientation(const QString &path);

// Sends Exiv2's own diagnostics through the program's log.
void routeLogMessages();

} // namespace GYCExiv2
