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
