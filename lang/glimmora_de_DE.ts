<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>GYCFileFormats</name>
    <message>
        <source>ERROR getting default image formats</source>
        <translation>FEHLER beim Laden der Standard-Bildformate</translation>
    </message>
    <message>
        <source>Not even a read-only version of the database of default image formats could be opened.</source>
        <translation>Nicht einmal eine schreibgeschützte Version der Datenbank der Standard-Bildformate konnte geöffnet werden.</translation>
    </message>
    <message>
        <source>Something went terribly wrong somewhere!</source>
        <translation>Irgendwo ist etwas furchtbar schiefgegangen!</translation>
    </message>
</context>
<context>
    <name>GYMainWindow</name>
    <message>
        <source>Click to open file</source>
        <translation>Klicken, um eine Datei zu öffnen</translation>
    </message>
    <message>
        <source>Glimmora launched</source>
        <translation>Glimmora gestartet</translation>
    </message>
    <message>
        <source>Glimmora has been launched and hidden to the system tray.</source>
        <translation>Glimmora wurde gestartet und im Systembereich der Kontrollleiste versteckt.</translation>
    </message>
    <message>
        <source>File does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <source>The requested file does not exist:</source>
        <translation>Die angeforderte Datei existiert nicht:</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Type in a path or URL</source>
        <translation>Pfad oder URL eingeben</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Open externally</source>
        <translation>Extern öffnen</translation>
    </message>
    <message>
        <source>Rotate left</source>
        <translation>Nach links drehen</translation>
    </message>
    <message>
        <source>Rotate right</source>
        <translation>Nach rechts drehen</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Show media info</source>
        <translation>Medieninformationen anzeigen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Some of the external applications cannot be started or are not set up correctly.</source>
        <translation>Einige der externen Anwendungen können nicht gestartet werden oder sind nicht richtig eingerichtet.</translation>
    </message>
    <message>
        <source>Please correct this in the settings.</source>
        <translation>Bitte korrigiere dies in den Einstellungen.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Go to settings</source>
        <translation>Zu den Einstellungen</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>Nicht unterstützt</translation>
    </message>
    <message>
        <source>The pasted content appears to be unsupported by Glimmora.</source>
        <translation>Der eingefügte Inhalt scheint von Glimmora nicht unterstützt zu werden.</translation>
    </message>
</context>
<context>
    <name>GYImage</name>
    <message>
        <source>Content not supported</source>
        <translation>Inhalt nicht unterstützt</translation>
    </message>
    <message>
        <source>The dropped file/content is currently not supported by Glimmora</source>
        <translation>Die abgelegte Datei bzw. der abgelegte Inhalt wird von Glimmora derzeit nicht unterstützt</translation>
    </message>
</context>
<context>
    <name>GYTxt</name>
    <message>
        <source>Copy selection</source>
        <translation>Auswahl kopieren</translation>
    </message>
    <message>
        <source>Search for selected text</source>
        <translation>Nach ausgewähltem Text suchen</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Copy all content</source>
        <translation>Gesamten Inhalt kopieren</translation>
    </message>
    <message>
        <source>search in file (Ctrl+F)</source>
        <translation>in Datei suchen (Strg+F)</translation>
    </message>
    <message>
        <source>Search in file</source>
        <translation>In Datei suchen</translation>
    </message>
    <message>
        <source>process file (Ctrl+R)</source>
        <translation>Datei aufbereiten (Strg+R)</translation>
    </message>
    <message>
        <source>Process text</source>
        <translation>Text aufbereiten</translation>
    </message>
    <message>
        <source>settings specific for text files</source>
        <translation>Einstellungen für Textdateien</translation>
    </message>
    <message>
        <source>Show settings</source>
        <translation>Einstellungen anzeigen</translation>
    </message>
</context>
<context>
    <name>GYTxtSettingsPanel</name>
    <message>
        <source>Case-sensitive search</source>
        <translation>Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Wrap lines</source>
        <translation>Zeilen umbrechen</translation>
    </message>
</context>
<context>
    <name>GYTrayIcon</name>
    <message>
        <source>Hide window</source>
        <translation>Fenster verstecken</translation>
    </message>
    <message>
        <source>Show window</source>
        <translation>Fenster anzeigen</translation>
    </message>
    <message>
        <source>Quit Glimmora</source>
        <translation>Glimmora beenden</translation>
    </message>
</context>
<context>
    <name>GYWelcome</name>
    <message>
        <source>Welcome to Glimmora</source>
        <translation>Willkommen bei Glimmora</translation>
    </message>
    <message>
        <source>Get started</source>
        <translation>Los geht&apos;s</translation>
    </message>
</context>
<context>
    <name>GYSubWindow</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>GYSettings</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>GYAbout</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
</context>
<context>
    <name>GYHelp</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>GYEnterPathUrl</name>
    <message>
        <source>Enter a path or URL</source>
        <translation>Pfad oder URL eingeben</translation>
    </message>
</context>
<context>
    <name>GYMediaInfo</name>
    <message>
        <source>Media Info</source>
        <extracomment>window title</extracomment>
        <translation>Medieninfo</translation>
    </message>
    <message>
        <source>Artist:</source>
        <translation>Künstler:</translation>
    </message>
    <message>
        <source>Album:</source>
        <translation>Album:</translation>
    </message>
    <message>
        <source>Date:</source>
        <translation>Datum:</translation>
    </message>
    <message>
        <source>Genre:</source>
        <translation>Genre:</translation>
    </message>
    <message>
        <source>Copyright:</source>
        <translation>Urheberrecht:</translation>
    </message>
    <message>
        <source>Track number:</source>
        <translation>Titelnummer:</translation>
    </message>
    <message>
        <source>Bit Rate:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>Audio Codec:</source>
        <translation>Audio-Codec:</translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source>Video Codec:</source>
        <translation>Video-Codec:</translation>
    </message>
    <message>
        <source>Click to copy value to clipboard</source>
        <translation>Klicken, um den Wert in die Zwischenablage zu kopieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>GYIconButton</name>
    <message>
        <source>No file loaded</source>
        <translation>Keine Datei geladen</translation>
    </message>
    <message>
        <source>Action not supported for this file type</source>
        <translation>Aktion für diesen Dateityp nicht unterstützt</translation>
    </message>
    <message>
        <source>Trigger action</source>
        <translation>Aktion auslösen</translation>
    </message>
</context>
<context>
    <name>GYTopRow</name>
    <message>
        <source>Open a file (Ctrl+O)</source>
        <translation>Eine Datei öffnen (Ctrl+O)</translation>
    </message>
    <message>
        <source>Type in a path or URL (Ctrl+U)</source>
        <translation>Einen Pfad oder eine URL eingeben (Ctrl+U)</translation>
    </message>
    <message>
        <source>Open settings (Ctrl+P)</source>
        <translation>Einstellungen öffnen (Ctrl+P)</translation>
    </message>
    <message>
        <source>Open in external application</source>
        <translation>In externer Anwendung öffnen</translation>
    </message>
    <message>
        <source>Rotate image to the left</source>
        <translation>Bild nach links drehen</translation>
    </message>
    <message>
        <source>Rotate image to the right</source>
        <translation>Bild nach rechts drehen</translation>
    </message>
    <message>
        <source>Reload website or online video</source>
        <translation>Webseite oder Online-Video neu laden</translation>
    </message>
    <message>
        <source>Show media info</source>
        <translation>Medieninformationen anzeigen</translation>
    </message>
    <message>
        <source>About Glimmora (Ctrl+I)</source>
        <translation>Über Glimmora (Ctrl+I)</translation>
    </message>
    <message>
        <source>Help (F1)</source>
        <translation>Hilfe (F1)</translation>
    </message>
    <message>
        <source>Quit Glimmora (Ctrl+Q)</source>
        <translation>Glimmora beenden (Ctrl+Q)</translation>
    </message>
</context>
<context>
    <name>GYTopRowDownloadButton</name>
    <message>
        <source>Download video</source>
        <translation>Video herunterladen</translation>
    </message>
</context>
<context>
    <name>GYDocument</name>
    <message>
        <source>Page</source>
        <translation>Seite</translation>
    </message>
</context>
<context>
    <name>GYArchive</name>
    <message>
        <source>Page</source>
        <translation>Seite</translation>
    </message>
</context>
</TS>
