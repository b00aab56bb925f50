#include "singletons/gyc_textprocessing.h"

#include <QStringList>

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
