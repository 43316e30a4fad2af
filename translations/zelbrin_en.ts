<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>LoadResults</name>
    <message>
        <source>Die Datei gibt es nicht.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datei lässt sich nicht öffnen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datei ist leer (0 Byte).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datei ist keine MIDI-Datei: ihr Anfang ist kein MIDI-Kopf („MThd“).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der MIDI-Kopf der Datei ist zu kurz.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Das MIDI-Format der Datei ist weder 0 noch 1 noch 2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eine Spur der Datei fehlt oder beginnt nicht mit „MTrk“.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eine Spur der Datei ließ sich nicht lesen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datei enthält keine Spur: es gibt nichts zu spielen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der MIDI-Kopf gibt die Zeiteinteilung 0 an: alle Ereignisse liegen bei 0 ms.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datei endet mitten in einer Spur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ein Meta-Ereignis der Datei ist fehlerhaft.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datei ließ sich nicht lesen.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PortChoice</name>
    <message>
        <source>Keine Tonausgabe: Es wurde kein MIDI-Ausgang gefunden. Bitte installieren Sie eine General-MIDI-Soundfont (z. B. das Paket timgm6mb-soundfont oder fluid-soundfont-gm) für den eingebauten Synthesizer oder schließen Sie ein MIDI-Gerät an.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keine Tonausgabe: Der eingebaute Synthesizer findet kein Audiogerät. Bitte prüfen Sie die Audioausgabe (PipeWire, PulseAudio oder ALSA) oder wählen Sie einen anderen MIDI-Ausgang.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keine Tonausgabe: Für den eingebauten Synthesizer wurde keine General-MIDI-Soundfont gefunden. Bitte installieren Sie eine, z. B. das Paket timgm6mb-soundfont oder fluid-soundfont-gm.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keine Tonausgabe: Kein MIDI-Ausgang konnte geöffnet werden (Fehler %1). Bitte installieren Sie eine General-MIDI-Soundfont (z. B. timgm6mb-soundfont) oder schließen Sie ein MIDI-Gerät an.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TMainForm</name>
    <message>
        <source>Sprache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wie der Desktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die neue Sprache gilt ab dem nächsten Start von Zelbrin.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datei</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Öffnen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speichern unter…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speichern mit Änderungen…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Als Audio exportieren…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text und Lyrics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Midi-Event-Liste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wiedergabe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A-Punkt setzen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B-Punkt setzen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A–B-Schleife aufheben</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kanäle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karaoke-Vollbild</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karaoke-Bildschirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playliste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Programm-Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stress-Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PlayList abspielen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transpose:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tempo:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tempo in Prozent des Originals, Tonhöhe bleibt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI-Ports werden geöffnet …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die MIDI-Ports antworten nicht; es geht mit den geöffneten weiter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der MIDI-Ausgang &quot;%1&quot; antwortet nicht und wird nicht benutzt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datei kann nicht geladen werden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beim Laden der Datei wurden Fehler festgestellt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI-Event-Liste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoPlay beenden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liste abspielen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nicht gefunden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nicht lesbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Übersprungen: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ein unbekannter Fehler ist aufgetreten.<byte value="xd"/>
Bitte beenden Sie diese Anwendung.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitte senden Sie die MIDI-Datei, die diesen Fehler ausgelöst hat, zur Prüfung an %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
