/*
 * Relays each native signal of GYCScriptsExternalTools to this object's signal of the same name.
 * QML handlers therefore see answers to requests made by any caller, C++ ones included.
 */
#include "singletons/gyc_scriptsexternaltoolsqml.h"

GYCScriptsExternalToolsQML::GYCScriptsExternalToolsQML(QObject *parent)
    : QObject(parent)
{
    // The native singleton is created here if nothing has used it yet; the connections end when
    // this object is destroyed.
    GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
    connect(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamSupported, this,
            &GYCScriptsExternalToolsQML::ytdlpReceivedStreamSupported);
    connect(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamURL, this, &GYCScriptsExternalToolsQML::ytdlpReceivedStreamURL);
    connect(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamTitle, this,
            &GYCScriptsExternalToolsQML::ytdlpReceivedStreamTitle);
    connect(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamError, this,
            &GYCScriptsExternalToolsQML::ytdlpReceivedStreamError);
    connect(&tools, &GYCScriptsExternalTools::ytdlpFinished, this, &GYCScriptsExternalToolsQML::ytdlpFinished);
}
