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

    // The process-only report is made by a run of the program beside this
    // one, which alone opens, looks at and reads the file: a read that a
    // stalled share never answers holds that run, which cannot even end
    // while it waits, and this one ends it when a step takes longer than
    // the load time limit and a margin, and says why (status 1). Called
    // first thing in main(): -1 where the command line asks for no report,
    // or where this is the run beside (which goes on as usual); otherwise
    // the status to end with, the report's own output passed on.
    static int processOnlyBeside(int argc, char **argv);
    // In the run beside: a step of the report is done (the file looked at,
    // a token drawn, the archive listed, the picture decoded or written),
    // and the next one has the whole time again.
    static void stepDone();

    // The file selected in the active Dolphin window, or "".
    static QString getSelectedFile();
    static QString getSelectedFile_dolphin();

    // The clipboard through KDE's clipboard manager.
    static QString clipboardGet();
    static void clipboardSet(const QString &text);
};
