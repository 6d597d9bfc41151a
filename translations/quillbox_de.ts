<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Displays help on the command line options.</source>
        <translation>Zeigt die Hilfe zu den Befehlszeilenoptionen an.</translation>
    </message>
    <message>
        <source>A small notes manager: short plain-text notes in named groups.
Started without options it opens its window, or, when the same user
runs a copy already, brings that copy&apos;s window to the front and ends.
The options of Qt programs, such as -platform and -style, apply.</source>
        <translation>Eine kleine Notizverwaltung: kurze Notizen aus reinem Text in benannten Gruppen.
Ohne Optionen gestartet, öffnet sie ihr Fenster oder, wenn derselbe Benutzer
schon eine Kopie laufen hat, holt sie deren Fenster nach vorn und endet.
Die Optionen von Qt-Programmen wie -platform und -style gelten.</translation>
    </message>
</context>
<context>
    <name>Drafts</name>
    <message>
        <source>A draft cannot keep the %1 &quot;%2&quot;: it holds a line break.</source>
        <translation>Ein Entwurf kann %1 &quot;%2&quot; nicht aufbewahren: er enthält einen Zeilenumbruch.</translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot; for drafts.</source>
        <translation>Der Ordner &quot;%1&quot; für Entwürfe kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>%1: not a whole draft</source>
        <translation>%1: kein vollständiger Entwurf</translation>
    </message>
</context>
<context>
    <name>FileAccess</name>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Die Datei &quot;%1&quot; kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Die Datei &quot;%1&quot; kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>It holds %1 bytes, more than the %2 MiB that a file of the store may hold; it was not read.</source>
        <translation>Sie enthält %1 Bytes, mehr als die %2 MiB, die eine Datei des Speichers enthalten darf; sie wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation>Es ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>It is a named pipe (FIFO), not a file; it was not read.</source>
        <translation>Es ist eine benannte Pipe (FIFO), keine Datei; sie wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>It is a device, not a file; it was not read.</source>
        <translation>Es ist ein Gerät, keine Datei; es wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>It is not a regular file; it was not read.</source>
        <translation>Es ist keine gewöhnliche Datei; es wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>It is a link; this program does not write through links inside the store.</source>
        <translation>Es ist eine Verknüpfung; dieses Programm schreibt nicht durch Verknüpfungen innerhalb des Speichers.</translation>
    </message>
    <message>
        <source>Filename refers to a directory</source>
        <translation>Der Dateiname bezeichnet einen Ordner</translation>
    </message>
    <message>
        <source>Existing file %1 is not writable</source>
        <translation>Die vorhandene Datei %1 ist nicht beschreibbar</translation>
    </message>
    <message>
        <source>A file of that name already exists.</source>
        <translation>Eine Datei dieses Namens gibt es bereits.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; does not exist.</source>
        <translation>Den Ordner &quot;%1&quot; gibt es nicht.</translation>
    </message>
</context>
<context>
    <name>GroupNames</name>
    <message>
        <source>An empty name cannot name a group.</source>
        <translation>Ein leerer Name kann keine Gruppe bezeichnen.</translation>
    </message>
    <message>
        <source>A group name cannot contain &quot;/&quot; or &quot;\&quot;.</source>
        <translation>Ein Gruppenname kann weder &quot;/&quot; noch &quot;\&quot; enthalten.</translation>
    </message>
    <message>
        <source>A group name cannot contain control characters.</source>
        <translation>Ein Gruppenname kann keine Steuerzeichen enthalten.</translation>
    </message>
    <message>
        <source>A group name cannot end with a dot or a space.</source>
        <translation>Ein Gruppenname kann nicht auf einen Punkt oder ein Leerzeichen enden.</translation>
    </message>
    <message>
        <source>A group name cannot be longer than %1 bytes.</source>
        <translation>Ein Gruppenname kann nicht länger als %1 Bytes sein.</translation>
    </message>
    <message>
        <source>A group name cannot contain any of the characters &lt; &gt; : &quot; | ? * or control characters.</source>
        <translation>Ein Gruppenname kann keines der Zeichen &lt; &gt; : &quot; | ? * und keine Steuerzeichen enthalten.</translation>
    </message>
</context>
<context>
    <name>IniFile</name>
    <message>
        <source>Unable to read %1. %2 The program uses its default settings and does not write over it.</source>
        <translation>%1 kann nicht gelesen werden. %2 Das Programm verwendet seine Standardeinstellungen und überschreibt die Datei nicht.</translation>
    </message>
    <message>
        <source>Unable to write to %1. %2</source>
        <translation>In %1 kann nicht geschrieben werden. %2</translation>
    </message>
    <message>
        <source>Filename refers to a directory</source>
        <translation>Der Dateiname bezeichnet einen Ordner</translation>
    </message>
    <message>
        <source> The settings are not written over it.</source>
        <translation> Die Einstellungen werden nicht darüber geschrieben.</translation>
    </message>
    <message>
        <source>It is not a regular file. The settings are not written over it.</source>
        <translation>Es ist keine gewöhnliche Datei. Die Einstellungen werden nicht darüber geschrieben.</translation>
    </message>
</context>
<context>
    <name>NoteIds</name>
    <message>
        <source>The group has no note number left: its notes use the numbers up to %1.</source>
        <translation>Die Gruppe hat keine freie Notiznummer mehr: Ihre Notizen belegen die Nummern bis %1.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; ist kein gültiger Ganzzahlwert</translation>
    </message>
</context>
<context>
    <name>NoteIndex</name>
    <message>
        <source>The note index is larger than 4 GB and cannot be held.</source>
        <translation>Der Notizindex ist größer als 4 GB und kann nicht geladen werden.</translation>
    </message>
    <message>
        <source>The note &quot;%1&quot; has a line break in its id or title; the note index was not written.</source>
        <translation>Die Notiz &quot;%1&quot; hat einen Zeilenumbruch in Nummer oder Titel; der Notizindex wurde nicht geschrieben.</translation>
    </message>
</context>
<context>
    <name>Notebook</name>
    <message>
        <source>It names the same folder as line %1, &quot;%2&quot;, where a file system ignores case (Windows, macOS, a FAT or exFAT drive); only that group is used.</source>
        <translation>Sie bezeichnet denselben Ordner wie Zeile %1, &quot;%2&quot;, wo ein Dateisystem Groß- und Kleinschreibung nicht unterscheidet (Windows, macOS, ein FAT- oder exFAT-Laufwerk); nur jene Gruppe wird verwendet.</translation>
    </message>
    <message>
        <source>In the note index of the group &quot;%1&quot;, %2 is not a note number; that entry was left as it is.</source>
        <translation>Im Notizindex der Gruppe &quot;%1&quot; ist %2 keine Notiznummer; dieser Eintrag wurde unverändert gelassen.</translation>
    </message>
    <message>
        <source>In the note index of the group &quot;%1&quot;, %2 are not note numbers; those entries were left as they are.</source>
        <translation>Im Notizindex der Gruppe &quot;%1&quot; sind %2 keine Notiznummern; diese Einträge wurden unverändert gelassen.</translation>
    </message>
    <message>
        <source>There is no active group: the group index lists no group that can be used.</source>
        <translation>Es gibt keine aktive Gruppe: Der Gruppenindex nennt keine Gruppe, die verwendet werden kann.</translation>
    </message>
    <message>
        <source>Line %1, &quot;%2&quot;: %3</source>
        <translation>Zeile %1, &quot;%2&quot;: %3</translation>
    </message>
    <message>
        <source>These lines of the group index &quot;%1&quot; cannot name a group folder; those groups are not used:
</source>
        <translation>Diese Zeilen des Gruppenindex &quot;%1&quot; können keinen Gruppenordner bezeichnen; diese Gruppen werden nicht verwendet:
</translation>
    </message>
    <message>
        <source>
The group &quot;%1&quot; was not added.</source>
        <translation>
Die Gruppe &quot;%1&quot; wurde nicht hinzugefügt.</translation>
    </message>
    <message>
        <source>Group with same name already exists.</source>
        <translation>Eine Gruppe mit diesem Namen gibt es bereits.</translation>
    </message>
    <message>
        <source>
The group &quot;%1&quot; was not removed.</source>
        <translation>
Die Gruppe &quot;%1&quot; wurde nicht entfernt.</translation>
    </message>
    <message>
        <source>The group &quot;%1&quot; does not name a folder inside the store; nothing was deleted.</source>
        <translation>Die Gruppe &quot;%1&quot; bezeichnet keinen Ordner innerhalb des Speichers; nichts wurde gelöscht.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; does not exist.</source>
        <translation>Den Ordner &quot;%1&quot; gibt es nicht.</translation>
    </message>
    <message>
        <source>Cannot remove the folder &quot;%1&quot;. %2
The group &quot;%3&quot; was not removed.</source>
        <translation>Der Ordner &quot;%1&quot; kann nicht entfernt werden. %2
Die Gruppe &quot;%3&quot; wurde nicht entfernt.</translation>
    </message>
    <message>
        <source>The group &quot;%1&quot; was removed from the group index; its folder &quot;%2&quot; was kept: it is also the folder of the group &quot;%3&quot; where case is ignored.</source>
        <translation>Die Gruppe &quot;%1&quot; wurde aus dem Gruppenindex entfernt; ihr Ordner &quot;%2&quot; wurde behalten: Er ist auch der Ordner der Gruppe &quot;%3&quot;, wo Groß- und Kleinschreibung nicht unterschieden werden.</translation>
    </message>
    <message>
        <source>
No note was deleted.</source>
        <translation>
Keine Notiz wurde gelöscht.</translation>
    </message>
    <message>
        <source>These notes were not deleted:
</source>
        <translation>Diese Notizen wurden nicht gelöscht:
</translation>
    </message>
    <message>
        <source> These note files could not be put back and are kept as: </source>
        <translation> Diese Notizdateien konnten nicht zurückgelegt werden und sind aufbewahrt als: </translation>
    </message>
    <message>
        <source>Cannot move &quot;%1&quot; to &quot;%2&quot;. %3</source>
        <translation>&quot;%1&quot; kann nicht nach &quot;%2&quot; verschoben werden. %3</translation>
    </message>
    <message>
        <source>Cannot move &quot;%1&quot; back to &quot;%2&quot;. %3</source>
        <translation>&quot;%1&quot; kann nicht nach &quot;%2&quot; zurückverschoben werden. %3</translation>
    </message>
    <message>
        <source>Cannot remove &quot;%1&quot;. %2</source>
        <translation>&quot;%1&quot; kann nicht entfernt werden. %2</translation>
    </message>
    <message>
        <source>The record of an unfinished move, &quot;%1&quot;, names no two groups of the store.</source>
        <translation>Die Aufzeichnung einer unvollendeten Verschiebung, &quot;%1&quot;, nennt keine zwei Gruppen des Speichers.</translation>
    </message>
    <message>
        <source>The group &quot;%1&quot; cannot be used: %2
No note was moved.</source>
        <translation>Die Gruppe &quot;%1&quot; kann nicht verwendet werden: %2
Keine Notiz wurde verschoben.</translation>
    </message>
    <message>
        <source>Another move, recorded in &quot;%1&quot;, is not finished yet.</source>
        <translation>Eine andere Verschiebung, aufgezeichnet in &quot;%1&quot;, ist noch nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>
No note was moved.</source>
        <translation>
Keine Notiz wurde verschoben.</translation>
    </message>
    <message>
        <source>Its file is missing.</source>
        <translation>Ihre Datei fehlt.</translation>
    </message>
    <message>
        <source>Another program took its new number in the group &quot;%1&quot; meanwhile.</source>
        <translation>Ein anderes Programm hat ihre neue Nummer in der Gruppe &quot;%1&quot; inzwischen belegt.</translation>
    </message>
    <message>
        <source>These notes were not moved:
</source>
        <translation>Diese Notizen wurden nicht verschoben:
</translation>
    </message>
    <message>
        <source>
The move stays recorded in &quot;%1&quot;; the next start finishes or undoes it.</source>
        <translation>
Die Verschiebung bleibt in &quot;%1&quot; aufgezeichnet; der nächste Start schließt sie ab oder macht sie rückgängig.</translation>
    </message>
    <message>
        <source>
The notes are listed in the group &quot;%1&quot; as well as in &quot;%2&quot;.</source>
        <translation>
Die Notizen stehen in der Gruppe &quot;%1&quot; und ebenso in &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Cannot rename &quot;%1&quot;. %2</source>
        <translation>&quot;%1&quot; kann nicht umbenannt werden. %2</translation>
    </message>
    <message>
        <source>
The note&apos;s text was saved; its new title was not.</source>
        <translation>
Der Text der Notiz wurde gespeichert, ihr neuer Titel nicht.</translation>
    </message>
    <message>
        <source>Cannot rename &quot;%1&quot; to &quot;%2&quot;. %3
The note is listed; the next start puts its file in place.</source>
        <translation>&quot;%1&quot; kann nicht in &quot;%2&quot; umbenannt werden. %3
Die Notiz steht im Index; der nächste Start legt ihre Datei an ihren Platz.</translation>
    </message>
    <message>
        <source>It holds a character that could not be read (U+FFFD): the line is not UTF-8 text, and no folder has the name as it reads.</source>
        <translation>Er enthält ein Zeichen, das nicht gelesen werden konnte (U+FFFD): Die Zeile ist kein UTF-8-Text, und kein Ordner trägt den Namen, wie er sich liest.</translation>
    </message>
</context>
<context>
    <name>RunMark</name>
    <message>
        <source>Cannot create a file named &quot;%1...&quot; in &quot;%2&quot;: every name tried is taken.</source>
        <translation>In &quot;%2&quot; kann keine Datei namens &quot;%1...&quot; angelegt werden: Jeder versuchte Name ist belegt.</translation>
    </message>
</context>
<context>
    <name>Store</name>
    <message>
        <source>The note index of the group &quot;%1&quot; holds the id &quot;%2&quot;, which is not a note number.</source>
        <translation>Der Notizindex der Gruppe &quot;%1&quot; enthält die Nummer &quot;%2&quot;, die keine Notiznummer ist.</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. It would hold %2 bytes, more than the %3 MiB that a file of the store may hold; it was not written.</source>
        <translation>Die Datei &quot;%1&quot; kann nicht angelegt werden. Sie enthielte %2 Bytes, mehr als die %3 MiB, die eine Datei des Speichers enthalten darf; sie wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>Cannot write &quot;%1&quot;: another program keeps changing it.</source>
        <translation>&quot;%1&quot; kann nicht geschrieben werden: Ein anderes Programm ändert die Datei fortwährend.</translation>
    </message>
    <message>
        <source>The folder of the group &quot;%1&quot;, &quot;%2&quot;, is a link; this program does not write through links inside the store.</source>
        <translation>Der Ordner der Gruppe &quot;%1&quot;, &quot;%2&quot;, ist eine Verknüpfung; dieses Programm schreibt nicht durch Verknüpfungen innerhalb des Speichers.</translation>
    </message>
    <message>
        <source>The record of an unfinished move, &quot;%1&quot;, cannot be read; the move was neither finished nor undone.</source>
        <translation>Die Aufzeichnung einer unvollendeten Verschiebung, &quot;%1&quot;, kann nicht gelesen werden; die Verschiebung wurde weder abgeschlossen noch rückgängig gemacht.</translation>
    </message>
    <message>
        <source>Cannot remove &quot;%1&quot;. %2</source>
        <translation>&quot;%1&quot; kann nicht entfernt werden. %2</translation>
    </message>
    <message>
        <source>Cannot put the folder &quot;%1&quot; back as &quot;%2&quot;. %3</source>
        <translation>Der Ordner &quot;%1&quot; kann nicht als &quot;%2&quot; zurückgelegt werden. %3</translation>
    </message>
    <message>
        <source>Cannot put the note file &quot;%1&quot; back as &quot;%2&quot;. %3</source>
        <translation>Die Notizdatei &quot;%1&quot; kann nicht als &quot;%2&quot; zurückgelegt werden. %3</translation>
    </message>
    <message>
        <source>The note is already there.</source>
        <translation>Die Notiz ist bereits dort.</translation>
    </message>
    <message>
        <source>It is a folder.</source>
        <translation>Es ist ein Ordner.</translation>
    </message>
    <message>
        <source>A file of that name already exists.</source>
        <translation>Eine Datei dieses Namens gibt es bereits.</translation>
    </message>
</context>
<context>
    <name>UndoDelete</name>
    <message>
        <source>The group &quot;%1&quot; is gone: its deleted notes cannot come back here. Their files are in the desktop&apos;s trash.</source>
        <translation>Die Gruppe &quot;%1&quot; gibt es nicht mehr: Ihre gelöschten Notizen können nicht hierher zurückkehren. Ihre Dateien liegen im Papierkorb des Desktops.</translation>
    </message>
    <message>
        <source>Cannot create &quot;%1&quot;: a file of that name appeared meanwhile.</source>
        <translation>&quot;%1&quot; kann nicht angelegt werden: Inzwischen ist eine Datei dieses Namens entstanden.</translation>
    </message>
    <message>
        <source>
No note was brought back.</source>
        <translation>
Keine Notiz wurde zurückgeholt.</translation>
    </message>
    <message>
        <source>These files could not take their names:
%1
The notes are listed; the next start puts their files in place.</source>
        <translation>Diese Dateien konnten ihre Namen nicht annehmen:
%1
Die Notizen stehen im Index; der nächste Start legt ihre Dateien an ihren Platz.</translation>
    </message>
</context>
<context>
    <name>qb::DraftsDialog</name>
    <message>
        <source>Unsaved Notes - Quillbox</source>
        <translation>Ungespeicherte Notizen - Quillbox</translation>
    </message>
    <message>
        <source>Quillbox ended while these notes had unsaved changes. Their text was kept.
Restore one to go on editing it, save it as a new note, or throw it away.</source>
        <translation>Quillbox wurde beendet, während diese Notizen ungespeicherte Änderungen hatten. Ihr Text wurde aufbewahrt.
Stellen Sie eine wieder her, um sie weiter zu bearbeiten, speichern Sie sie als neue Notiz oder verwerfen Sie sie.</translation>
    </message>
    <message>
        <source>Drafts</source>
        <translation>Entwürfe</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>Typed</source>
        <translation>Geschrieben</translation>
    </message>
    <message>
        <source>What it is</source>
        <translation>Was es ist</translation>
    </message>
    <message>
        <source>(no title)</source>
        <translation>(ohne Titel)</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Save as New Note</source>
        <translation>Als &amp;neue Notiz speichern</translation>
    </message>
    <message>
        <source>&amp;Throw Away</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>&amp;Keep for Later</source>
        <translation>Für &amp;später behalten</translation>
    </message>
</context>
<context>
    <name>qb::FindDialog</name>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Fi&amp;nd what:</source>
        <translation>&amp;Suchen nach:</translation>
    </message>
    <message>
        <source>Whole word</source>
        <translation>Nur ganzes Wort</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>Weitersuchen</translation>
    </message>
</context>
<context>
    <name>qb::MainWindow</name>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Shows only the notes that hold the text typed here</source>
        <translation>Zeigt nur die Notizen, die den hier eingegebenen Text enthalten</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>The notes of the group, by number and title</source>
        <translation>Die Notizen der Gruppe, nach Nummer und Titel</translation>
    </message>
    <message>
        <source>Clear the search</source>
        <translation>Suche leeren</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Add note</source>
        <translation>Notiz hinzufügen</translation>
    </message>
    <message>
        <source>View note</source>
        <translation>Notiz anzeigen</translation>
    </message>
    <message>
        <source>Delete note</source>
        <translation>Notiz löschen</translation>
    </message>
    <message>
        <source>Undo Delete</source>
        <translation>Löschen rückgängig machen</translation>
    </message>
    <message>
        <source>Add new group</source>
        <translation>Neue Gruppe hinzufügen</translation>
    </message>
    <message>
        <source>Remove group</source>
        <translation>Gruppe entfernen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Github Page</source>
        <translation>GitHub-Seite</translation>
    </message>
    <message>
        <source>Report Bug</source>
        <translation>Fehler melden</translation>
    </message>
    <message>
        <source>About Quillbox</source>
        <translation>Über Quillbox</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Gruppen</translation>
    </message>
    <message>
        <source>+Group</source>
        <translation>+Gruppe</translation>
    </message>
    <message>
        <source>-Group</source>
        <translation>-Gruppe</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>View	Enter</source>
        <translation>Anzeigen	Eingabe</translation>
    </message>
    <message>
        <source>Delete	Del</source>
        <translation>Löschen	Entf</translation>
    </message>
    <message>
        <source>Move to Group</source>
        <translation>In Gruppe verschieben</translation>
    </message>
    <message>
        <source>	Ctrl+Z</source>
        <comment>the key of Undo Delete, as the list&apos;s menu shows it</comment>
        <translation>	Strg+Z</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>  (cannot be used)</source>
        <translation>  (nicht verwendbar)</translation>
    </message>
    <message>
        <source>Group+</source>
        <translation>Gruppe+</translation>
    </message>
    <message>
        <source>Enter group name.</source>
        <translation>Namen der Gruppe eingeben.</translation>
    </message>
    <message>
        <source>Group-</source>
        <translation>Gruppe-</translation>
    </message>
    <message>
        <source>Do you really want to 
 delete entered group.?</source>
        <translation>Wollen Sie die eingegebene Gruppe 
 wirklich löschen?</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Do you Really want to 
 delete selected note(s)?</source>
        <translation>Wollen Sie die ausgewählte(n) Notiz(en) 
 wirklich löschen?</translation>
    </message>
    <message>
        <source>the icon theme &quot;%1&quot;, and Qt&apos;s standard icons where it has none</source>
        <translation>das Symbolthema „%1“ und Qts Standardsymbole, wo es keine hat</translation>
    </message>
    <message>
        <source>the icon theme &quot;%1&quot;</source>
        <translation>das Symbolthema „%1“</translation>
    </message>
    <message>
        <source>Qt&apos;s standard icons</source>
        <translation>Qts Standardsymbole</translation>
    </message>
    <message>
        <source>Quillbox by %1, 2020
Version Info: 1.3 Release 1
Build Date: 02-10-2020
Program icon: %1
Toolbar icons: %2
Settings file: %3
Notes folder: %4</source>
        <translation>Quillbox von %1, 2020
Version: 1.3 Release 1
Erstellt am: 02-10-2020
Programmsymbol: %1
Symbole der Werkzeugleiste: %2
Einstellungsdatei: %3
Notizordner: %4</translation>
    </message>
    <message>
        <source>These drafts cannot be read; they are left where they are:
%1</source>
        <translation>Diese Entwürfe können nicht gelesen werden; sie bleiben, wo sie sind:
%1</translation>
    </message>
    <message>
        <source>its group is gone: offered as a new note</source>
        <translation>ihre Gruppe gibt es nicht mehr: als neue Notiz angeboten</translation>
    </message>
    <message>
        <source>a new note</source>
        <translation>eine neue Notiz</translation>
    </message>
    <message>
        <source>changes to a stored note</source>
        <translation>Änderungen an einer gespeicherten Notiz</translation>
    </message>
    <message>
        <source>the note was changed or removed since: offered as a new note</source>
        <translation>die Notiz wurde seither geändert oder entfernt: als neue Notiz angeboten</translation>
    </message>
    <message>
        <source>Cannot remove the draft &quot;%1&quot;: %2</source>
        <translation>Der Entwurf „%1“ kann nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>&amp;Groups</source>
        <translation>&amp;Gruppen</translation>
    </message>
    <message>
        <source>&amp;Next Group</source>
        <translation>&amp;Nächste Gruppe</translation>
    </message>
    <message>
        <source>&amp;Previous Group</source>
        <translation>&amp;Vorherige Gruppe</translation>
    </message>
    <message>
        <source>More commands</source>
        <translation>Weitere Befehle</translation>
    </message>
</context>
<context>
    <name>qb::NoteEditor</name>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>*Save</source>
        <comment>the Save button while the note has unsaved changes</comment>
        <translation>*Speichern</translation>
    </message>
    <message>
        <source>Edit - Quillbox</source>
        <translation>Bearbeiten - Quillbox</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Finds a text in the note</source>
        <translation>Sucht einen Text in der Notiz</translation>
    </message>
    <message>
        <source>Note text</source>
        <translation>Text der Notiz</translation>
    </message>
    <message>
        <source>Saves the note</source>
        <translation>Speichert die Notiz</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>SelectAll   </source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Find...</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <source>Save note before exit?</source>
        <translation>Notiz vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>This note was changed by another program since you opened it. Overwrite it?

Yes replaces the other program&apos;s text; No keeps it and saves this text as a new note.</source>
        <translation>Diese Notiz wurde von einem anderen Programm geändert, seit Sie sie geöffnet haben. Überschreiben?

Ja ersetzt den Text des anderen Programms; Nein behält ihn und speichert diesen Text als neue Notiz.</translation>
    </message>
    <message>
        <source>Unsaved text is not kept in a draft: %1</source>
        <translation>Ungespeicherter Text wird nicht in einem Entwurf aufbewahrt: %1</translation>
    </message>
</context>
<context>
    <name>qb::NoteListModel</name>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
</context>
<context>
    <name>qb::PreferencesDialog</name>
    <message>
        <source>Preferences - Quillbox</source>
        <translation>Optionen - Quillbox</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Remember window position</source>
        <translation>Fensterposition merken</translation>
    </message>
    <message>
        <source>Remember window size</source>
        <translation>Fenstergröße merken</translation>
    </message>
    <message>
        <source>OnExit minimize to system tray</source>
        <translation>Beim Schließen in den Infobereich minimieren</translation>
    </message>
    <message>
        <source>Editor</source>
        <translation>Editor</translation>
    </message>
    <message>
        <source>Font Size: </source>
        <translation>Schriftgröße: </translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>Schriftgröße</translation>
    </message>
    <message>
        <source>The size of the editor&apos;s text, in points</source>
        <translation>Die Größe des Texts im Editor, in Punkt</translation>
    </message>
    <message>
        <source>Auto Save notes OnExit</source>
        <translation>Notizen beim Schließen automatisch speichern</translation>
    </message>
    <message>
        <source>Wrap text in editor window</source>
        <translation>Zeilen im Editor umbrechen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No system tray on this desktop.</source>
        <translation>Dieser Desktop hat keinen Infobereich.</translation>
    </message>
</context>
<context>
    <name>qb::TextSearchControl</name>
    <message>
        <source>What the search box looks in</source>
        <translation>Worin das Suchfeld sucht</translation>
    </message>
    <message>
        <source>Titles only</source>
        <translation>Nur Titel</translation>
    </message>
    <message>
        <source>Titles and text</source>
        <translation>Titel und Text</translation>
    </message>
    <message>
        <source>Ignore accents (e finds é, ss finds ß)</source>
        <translation>Akzente ignorieren (e findet é, ss findet ß)</translation>
    </message>
    <message>
        <source>Reading the notes&apos; text: %1 of %2</source>
        <translation>Text der Notizen wird gelesen: %1 von %2</translation>
    </message>
</context>
<context>
    <name>qb::TrayIcon</name>
    <message>
        <source>Show Window</source>
        <translation>Fenster anzeigen</translation>
    </message>
    <message>
        <source>Add Note</source>
        <translation>Notiz hinzufügen</translation>
    </message>
    <message>
        <source>Add from Clipboard</source>
        <translation>Aus der Zwischenablage hinzufügen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
</context>
</TS>
