<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>FileNameBytes</name>
    <message>
        <source>alle MIDI-Dateien (%1);;MIDI-Standart-Datei (%2);;Karaoke-Datei (%3);;RIFF-MIDI-Datei (%4)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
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
    <name>MainEncoding</name>
    <message>
        <source>Westeuropäisch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kyrillisch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japanisch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinesisch vereinfacht</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinesisch traditionell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Koreanisch</source>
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
    <name>zelbrin::EventListModel</name>
    <message>
        <source>Eigenschaften</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::MixerPanel</name>
    <message>
        <source>Kanäle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hall</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chorus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lautstärke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instrument (hält gegen die Programmwechsel des Songs)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(Song)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panorama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Song</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Einstellungen des Songs</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::PlaylistModel</name>
    <message>
        <source>Dateipfad</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TAudioExportDialog</name>
    <message>
        <source>WAV (unkomprimiert)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FLAC (verlustfrei)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Als Audio exportieren</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zieldatei wählen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datei:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mit der eingestellten Transponierung, dem Tempo und den stummen Spuren.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitte eine Zieldatei angeben.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ist ein Ordner.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In %1 kann nicht geschrieben werden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Zieldatei ist die MIDI-Datei selbst.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wird exportiert …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>noch %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Geschrieben: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export fehlgeschlagen: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TEditForm</name>
    <message>
        <source>Markertext</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cuepoint-Text</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TEventForm</name>
    <message>
        <source>Event-Liste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spur Nr.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anzahl Tempo-Messages=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tempo-Liste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anzahl SysEx-Messages=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anzahl Taktart-Messages=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taktart-Liste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spur Nr. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dieser Track enthält keine Events.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TKaraokePanel</name>
    <message>
        <source>Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auflösung</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spurname</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Track-Länge in Bytes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TLyricsScreen</name>
    <message>
        <source>Karaoke-Vollbild</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lyrics-Versatz: %1 ms</source>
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
    <message>
        <source>Kein Lied geladen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zeichensatz des Liedes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Schleifenanfang an der Spielposition setzen (A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Schleifenende an der Spielposition setzen (B)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A–B aus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A–B-Schleife aufheben (X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B muss hinter A liegen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-geändert.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-Kopie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speichern mit Änderungen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speichern unter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI-Datei (*.mid *.MID *.kar *.KAR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datei wurde nicht gespeichert:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gespeichert: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Das Audiogerät von &quot;%1&quot; ist nicht mehr da. Einen anderen Ausgang wählen, oder diesen wieder, sobald das Gerät zurück ist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (getrennt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI-Ausgang wieder verbunden: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der MIDI-Ausgang „%1“ ist nicht mehr verfügbar (Gerät getrennt oder Programm beendet). Die Wiedergabe wurde angehalten; bitte wählen Sie einen anderen Ausgang.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TPlaylistForm</name>
    <message>
        <source>Datei hinzufügen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitte rechte Maustaste benutzen !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechte Maustaste für löschen + Reihenfolge ändern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nach oben</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nach unten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>löschen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TStresstestForm</name>
    <message>
        <source>Abbrechen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TTempoBox</name>
    <message>
        <source>Tempo von %1 bis %2 %</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TTextFrame1</name>
    <message>
        <source>Liste als Text speichern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lyrik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Textdateien (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>im aktuellen Verzeichnis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>im Ordner &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der Text wurde als<byte value="xd"/>&quot;%1&quot;<byte value="xd"/>%2 gespeichert.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelbrin::TTrackInfoPanel</name>
    <message>
        <source> Mio.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
