#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

// The program's one Qt message handler: one line per message on standard
// error, "time [letter] file::function::line: message". Debug lines are
// written only while the debug flag is set; a fatal message ends the
// process with status 1.
void gycMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The debug flag (off at the start), for every thread.
bool gycDebugMessages();
void gycSetDebugMessages(bool on);
