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
</TS>
