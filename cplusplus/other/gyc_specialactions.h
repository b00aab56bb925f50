#pragma once

#include <QString>

// The command-line actions that work without a window: the process-only
// report for other programs, and the file selected in the active Dolphin
// window.
class GYCSpecialActions
{
public:
    // Prints facts about the file, one a line, rendering it first to
    // "tmpfile.jpg" in the cache when it is neither a video nor a picture
    // Qt reads itself (with "scaled down from: WxH" when it is rendered
    // smaller than its own size). False, with the reason on standard error
    // and no report, when the file is missing or cannot be rendered.
    static bool processOnly(QString filename, int fileNumber);

    // The file selected in the active Dolphin window, or "".
    static QString getSelectedFile();
    static QString getSelectedFile_dolphin();

    // The clipboard through KDE's clipboard manager.
    static QString clipboardGet();
    static void clipboardSet(const QString &text);
};
