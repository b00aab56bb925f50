<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>GYCWebViews</name>
    <message>
        <source>The web engine cannot start: its helper program QtWebEngineProcess is missing. Web pages and e-books cannot be shown.</source>
        <translation>Die Web-Engine kann nicht starten: ihr Hilfsprogramm QtWebEngineProcess fehlt. Webseiten und E-Books können nicht angezeigt werden.</translation>
    </message>
    <message>
        <source>The web engine cannot start: its resources are missing. Web pages and e-books cannot be shown.</source>
        <translation>Die Web-Engine kann nicht starten: ihre Ressourcen fehlen. Webseiten und E-Books können nicht angezeigt werden.</translation>
    </message>
</context>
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
        <source>File not supported.</source>
        <translation>Datei nicht unterstützt.</translation>
    </message>
    <message>
        <source>The requested file is not supported:</source>
        <translation>Die angeforderte Datei wird nicht unterstützt:</translation>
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
        <source>Unsupported</source>
        <translation>Nicht unterstützt</translation>
    </message>
    <message>
        <source>The pasted content appears to be unsupported by Glimmora.</source>
        <translation>Der eingefügte Inhalt scheint von Glimmora nicht unterstützt zu werden.</translation>
    </message>
</context>
<context>
    <name>GYMainContextMenu</name>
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
</context>
<context>
    <name>GYExternalNotSetButtons</name>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Go to settings</source>
        <translation>Zu den Einstellungen</translation>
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
        <source>Showing the first %1 of %2</source>
        <translation>Angezeigt werden die ersten %1 von %2</translation>
    </message>
    <message>
        <source>The file is too large to copy whole (more than %1)</source>
        <translation>Die Datei ist zu groß, um sie ganz zu kopieren (mehr als %1)</translation>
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
    <name>GYTxtContextMenu</name>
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
</context>
<context>
    <name>GYTxtSearchBox</name>
    <message>
        <source>Searching…</source>
        <translation>Suche läuft …</translation>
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
    <message>
        <source>Glimmora is a simple application for previewing all kinds of files.</source>
        <extracomment>paragraph of the Welcome window</extracomment>
        <translation>Glimmora ist eine einfache Anwendung, um alle möglichen Dateien anzusehen.</translation>
    </message>
    <message>
        <source>It is optimized for speed and lightweight and thus does not have all the features one might expect from an image/document viewer. You can always pass on a file to an external application through a button and shortcut. The selection of external applications can be adjusted freely.</source>
        <extracomment>paragraph of the Welcome window</extracomment>
        <translation>Sie ist auf Geschwindigkeit ausgelegt und schlank und hat daher nicht alle Funktionen, die man von einem Bild- oder Dokumentbetrachter erwarten mag. Eine Datei lässt sich jederzeit mit einem Knopf oder Tastenkürzel an eine externe Anwendung weitergeben. Die Auswahl der externen Anwendungen ist frei einstellbar.</translation>
    </message>
    <message>
        <source>When not in use, Glimmora sits idle in the system tray, ready to be shown as instanteneously as possible.</source>
        <extracomment>paragraph of the Welcome window</extracomment>
        <translation>Wenn Glimmora nicht gebraucht wird, wartet es im Systembereich der Kontrollleiste, um so schnell wie möglich wieder angezeigt zu werden.</translation>
    </message>
    <message>
        <source>Questions? Feedback? Send me an email:</source>
        <extracomment>in the Welcome window; an e-mail address follows</extracomment>
        <translation>Fragen? Rückmeldungen? Schreib mir eine E-Mail:</translation>
    </message>
    <message>
        <source>Also check out the website:</source>
        <extracomment>in the Welcome window; a web address follows</extracomment>
        <translation>Schau auch auf der Webseite vorbei:</translation>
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
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>External applications</source>
        <translation>Externe Anwendungen</translation>
    </message>
    <message>
        <source>Additional tools</source>
        <translation>Zusätzliche Werkzeuge</translation>
    </message>
</context>
<context>
    <name>GYSettingsGeneral</name>
    <message>
        <source>Settings</source>
        <extracomment>Same as tab name but used as title</extracomment>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Note: Settings will be saved automatically.</source>
        <translation>Hinweis: Einstellungen werden automatisch gespeichert.</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Keep top bar always visible</source>
        <extracomment>the top bar is the bar with the buttons</extracomment>
        <translation>Obere Leiste immer anzeigen</translation>
    </message>
    <message>
        <source>Hide to system tray when closing window</source>
        <translation>Beim Schließen des Fensters im Systembereich verbergen</translation>
    </message>
    <message>
        <source>Launch Glimmora hidden to system tray</source>
        <translation>Glimmora im Systembereich verborgen starten</translation>
    </message>
    <message>
        <source>Hide Glimmora when losing focus</source>
        <translation>Glimmora bei Fokusverlust verbergen</translation>
    </message>
    <message>
        <source>Launch Glimmora maximized</source>
        <translation>Glimmora maximiert starten</translation>
    </message>
    <message>
        <source>Default window size:</source>
        <translation>Standardgröße des Fensters:</translation>
    </message>
    <message>
        <source>Only set window size at launch</source>
        <translation>Fenstergröße nur beim Start setzen</translation>
    </message>
    <message>
        <source>Resize window to content</source>
        <translation>Fenstergröße an den Inhalt anpassen</translation>
    </message>
</context>
<context>
    <name>GYSettingsExternalApplications</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Note: Settings will be saved automatically.</source>
        <translation>Hinweis: Einstellungen werden automatisch gespeichert.</translation>
    </message>
    <message>
        <source>Shortcut to load in external application:</source>
        <translation>Tastenkürzel zum Öffnen in externer Anwendung:</translation>
    </message>
    <message>
        <source>This is a reserved shortcut for Glimmora.</source>
        <translation>Dieses Tastenkürzel ist für Glimmora reserviert.</translation>
    </message>
    <message>
        <source>Shortcuts with the Ctrl modifier alone are reserved for Glimmora.</source>
        <extracomment>The alone here refers to the fact that if the Ctrl modifier key is used without any other modifier keys (Shift, ...), then this is reserved.</extracomment>
        <translation>Tastenkürzel mit Strg als einziger Zusatztaste sind für Glimmora reserviert.</translation>
    </message>
    <message>
        <source>Hide window after launching external application</source>
        <translation>Fenster nach dem Start der externen Anwendung verbergen</translation>
    </message>
    <message>
        <source>If no custom application is defined, then Glimmora will use whatever application is set as default on your system.</source>
        <translation>Ist keine eigene Anwendung festgelegt, verwendet Glimmora die Anwendung, die auf Ihrem System als Standard eingestellt ist.</translation>
    </message>
</context>
<context>
    <name>GYSettingsTools</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Note: Settings will be saved automatically.</source>
        <translation>Hinweis: Einstellungen werden automatisch gespeichert.</translation>
    </message>
    <message>
        <source>Process URLs with yt-dlp.</source>
        <translation>URLs mit yt-dlp verarbeiten.</translation>
    </message>
</context>
<context>
    <name>GYExecutableDialog</name>
    <message>
        <source>Select executable</source>
        <translation>Programm auswählen</translation>
    </message>
</context>
<context>
    <name>GYAbout</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Click here to show configuration of this build</source>
        <extracomment>tooltip of the logo in the About window</extracomment>
        <translation>Hier klicken, um die Konfiguration dieses Builds anzuzeigen</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>License:</source>
        <translation>Lizenz:</translation>
    </message>
    <message>
        <source>Website:</source>
        <translation>Webseite:</translation>
    </message>
    <message>
        <source>Developer:</source>
        <translation>Entwickler:</translation>
    </message>
    <message>
        <source>Contact:</source>
        <translation>Kontakt:</translation>
    </message>
    <message>
        <source>Glimmora is a lightweight application allowing for quickly previewing a wide range of files, from images and videos to documents and archives. A list of supported file formats can be found on its website, though the number of actually supported formats might be even higher. If you like Glimmora and would like to have a fully featured image viewer along the same lines check out Halvane:</source>
        <extracomment>paragraph of the About window; the web address of the other viewer follows it</extracomment>
        <translation>Glimmora ist eine schlanke Anwendung, mit der sich eine große Bandbreite an Dateien schnell ansehen lässt, von Bildern und Videos bis zu Dokumenten und Archiven. Eine Liste der unterstützten Dateiformate findet sich auf der Webseite, wobei die Zahl der tatsächlich unterstützten Formate sogar noch höher sein kann. Wer Glimmora mag und einen Bildbetrachter mit vollem Funktionsumfang nach demselben Muster sucht, sollte sich Halvane ansehen:</translation>
    </message>
    <message>
        <source>Configuration</source>
        <extracomment>heading of the About window&apos;s panel with the build&apos;s configuration</extracomment>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <extracomment>button that copies the build&apos;s configuration</extracomment>
        <translation>In die Zwischenablage kopieren</translation>
    </message>
</context>
<context>
    <name>GYHelp</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>In the main application window, combining the Control modifier with either of O, P, or I launches the action to open a file, the settings, or the About information, respectively. F1 opens this help message, Escape hides the application, and Ctrl+Q quits it altogether. Double clicking on a loaded image toggles the fullscreen mode. Then there exists a customizable shortcut for opening a loaded file in an external application.</source>
        <extracomment>paragraph of the Help window</extracomment>
        <translation>Im Hauptfenster öffnet die Strg-Taste zusammen mit O, P oder I eine Datei, die Einstellungen beziehungsweise die Informationen über das Programm. F1 öffnet diese Hilfe, Escape versteckt die Anwendung und Strg+Q beendet sie ganz. Ein Doppelklick auf ein geladenes Bild schaltet den Vollbildmodus um. Außerdem gibt es ein anpassbares Tastenkürzel, das eine geladene Datei in einer externen Anwendung öffnet.</translation>
    </message>
    <message>
        <source>In the settings window, Escape, Enter, and Return all close the window, and Ctrl+Tab switches between the two tabs.</source>
        <extracomment>paragraph of the Help window</extracomment>
        <translation>Im Einstellungsfenster schließen Escape, Enter und Return das Fenster, und Strg+Tab wechselt zwischen den beiden Reitern.</translation>
    </message>
    <message>
        <source>In both the Help and About window, either one of Escape, Enter, and Return close the window.</source>
        <extracomment>paragraph of the Help window</extracomment>
        <translation>Im Hilfe- und im Über-Fenster schließt jede der Tasten Escape, Enter und Return das Fenster.</translation>
    </message>
    <message>
        <source>When special formats like archives and documents are loaded, the arrow keys allow switching between pages/files, and Home/End go to the beginning/end of the loaded document. Similarly, when video files are loaded, the space bar toggles the play status, the arrow keys jump left/right in the video file, and Home/End go to the start and end of the video.</source>
        <extracomment>paragraph of the Help window</extracomment>
        <translation>Sind besondere Formate wie Archive und Dokumente geladen, wechseln die Pfeiltasten zwischen Seiten/Dateien, und Pos1/Ende springen an den Anfang/das Ende des geladenen Dokuments. Ebenso schaltet bei geladenen Videodateien die Leertaste zwischen Wiedergabe und Pause um, die Pfeiltasten springen im Video nach links/rechts, und Pos1/Ende springen an Anfang und Ende des Videos.</translation>
    </message>
    <message>
        <source>Need more help? Then check out the website for Glimmora:</source>
        <extracomment>last paragraph of the Help window; the web address follows on a line of its own</extracomment>
        <translation>Noch mehr Hilfe nötig? Dann einen Blick auf die Webseite von Glimmora werfen:</translation>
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
    <name>GYIconButtonTooltip</name>
    <message>
        <source>No file loaded</source>
        <translation>Keine Datei geladen</translation>
    </message>
    <message>
        <source>Action not supported for this file type</source>
        <translation>Aktion für diesen Dateityp nicht unterstützt</translation>
    </message>
</context>
<context>
    <name>GYIconButtonMenu</name>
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
<context>
    <name>imageprovider</name>
    <message>
        <source>File failed to load, it does not exist!</source>
        <translation>Die Datei konnte nicht geladen werden, sie existiert nicht!</translation>
    </message>
</context>
<context>
    <name>GYEPUBBars</name>
    <message>
        <source>Progress in current chapter</source>
        <translation>Fortschritt im aktuellen Kapitel</translation>
    </message>
    <message>
        <source>Go to previous section/chapter</source>
        <translation>Zum vorherigen Abschnitt/Kapitel</translation>
    </message>
    <message>
        <source>Go to next section/chapter</source>
        <translation>Zum nächsten Abschnitt/Kapitel</translation>
    </message>
    <message>
        <source>Current section/chapter</source>
        <translation>Aktueller Abschnitt/Kapitel</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
</context>
<context>
    <name>GYURL</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>No stream found</source>
        <translation>Kein Stream gefunden</translation>
    </message>
    <message>
        <source>No stream at that URL was found, showing normal website.</source>
        <translation>Unter dieser Adresse wurde kein Stream gefunden, die normale Webseite wird angezeigt.</translation>
    </message>
    <message>
        <source>Stream error</source>
        <translation>Stream-Fehler</translation>
    </message>
    <message>
        <source>You need to sign in to YouTube. Are you connected to a VPN? Showing normal website.</source>
        <translation>Sie müssen sich bei YouTube anmelden. Sind Sie mit einem VPN verbunden? Die normale Webseite wird angezeigt.</translation>
    </message>
    <message>
        <source>The relevant yt-dlp plugin seems to have some issues, showing normal website.</source>
        <translation>Das zuständige yt-dlp-Plugin scheint Probleme zu haben, die normale Webseite wird angezeigt.</translation>
    </message>
    <message>
        <source>The video stream could not be determined, showing normal website.</source>
        <translation>Der Videostream konnte nicht ermittelt werden, die normale Webseite wird angezeigt.</translation>
    </message>
</context>
</TS>
