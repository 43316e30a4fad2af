<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>EventDescription</name>
    <message>
        <source>Druck</source>
        <translation>Pressure</translation>
    </message>
</context>
<context>
    <name>FileNameBytes</name>
    <message>
        <source>alle MIDI-Dateien (%1);;MIDI-Standart-Datei (%2);;Karaoke-Datei (%3);;RIFF-MIDI-Datei (%4)</source>
        <translation>All MIDI files (%1);;Standard MIDI file (%2);;Karaoke file (%3);;RIFF MIDI file (%4)</translation>
    </message>
</context>
<context>
    <name>KeyName</name>
    <message>
        <source>Ces-Dur</source>
        <translation>C-flat major</translation>
    </message>
    <message>
        <source>Ges-Dur</source>
        <translation>G-flat major</translation>
    </message>
    <message>
        <source>Des-Dur</source>
        <translation>D-flat major</translation>
    </message>
    <message>
        <source>As-Dur</source>
        <translation>A-flat major</translation>
    </message>
    <message>
        <source>Es-Dur</source>
        <translation>E-flat major</translation>
    </message>
    <message>
        <source>B-Dur</source>
        <translation>B-flat major</translation>
    </message>
    <message>
        <source>F-Dur</source>
        <translation>F major</translation>
    </message>
    <message>
        <source>C-Dur</source>
        <translation>C major</translation>
    </message>
    <message>
        <source>G-Dur</source>
        <translation>G major</translation>
    </message>
    <message>
        <source>D-Dur</source>
        <translation>D major</translation>
    </message>
    <message>
        <source>A-Dur</source>
        <translation>A major</translation>
    </message>
    <message>
        <source>E-Dur</source>
        <translation>E major</translation>
    </message>
    <message>
        <source>H-Dur</source>
        <translation>B major</translation>
    </message>
    <message>
        <source>Fis-Dur</source>
        <translation>F-sharp major</translation>
    </message>
    <message>
        <source>Cis-Dur</source>
        <translation>C-sharp major</translation>
    </message>
    <message>
        <source>as-Moll</source>
        <translation>A-flat minor</translation>
    </message>
    <message>
        <source>es-Moll</source>
        <translation>E-flat minor</translation>
    </message>
    <message>
        <source>b-Moll</source>
        <translation>B-flat minor</translation>
    </message>
    <message>
        <source>f-Moll</source>
        <translation>F minor</translation>
    </message>
    <message>
        <source>c-Moll</source>
        <translation>C minor</translation>
    </message>
    <message>
        <source>g-Moll</source>
        <translation>G minor</translation>
    </message>
    <message>
        <source>d-Moll</source>
        <translation>D minor</translation>
    </message>
    <message>
        <source>a-Moll</source>
        <translation>A minor</translation>
    </message>
    <message>
        <source>e-Moll</source>
        <translation>E minor</translation>
    </message>
    <message>
        <source>h-Moll</source>
        <translation>B minor</translation>
    </message>
    <message>
        <source>fis-Moll</source>
        <translation>F-sharp minor</translation>
    </message>
    <message>
        <source>cis-Moll</source>
        <translation>C-sharp minor</translation>
    </message>
    <message>
        <source>gis-Moll</source>
        <translation>G-sharp minor</translation>
    </message>
    <message>
        <source>dis-Moll</source>
        <translation>D-sharp minor</translation>
    </message>
    <message>
        <source>ais-Moll</source>
        <translation>A-sharp minor</translation>
    </message>
</context>
<context>
    <name>LoadResults</name>
    <message>
        <source>Die Datei gibt es nicht.</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>Die Datei lässt sich nicht öffnen.</source>
        <translation>The file cannot be opened.</translation>
    </message>
    <message>
        <source>Die Datei ist leer (0 Byte).</source>
        <translation>The file is empty (0 bytes).</translation>
    </message>
    <message>
        <source>Die Datei ist keine MIDI-Datei: ihr Anfang ist kein MIDI-Kopf („MThd“).</source>
        <translation>The file is not a MIDI file: it does not begin with a MIDI header (“MThd”).</translation>
    </message>
    <message>
        <source>Der MIDI-Kopf der Datei ist zu kurz.</source>
        <translation>The MIDI header of the file is too short.</translation>
    </message>
    <message>
        <source>Das MIDI-Format der Datei ist weder 0 noch 1 noch 2.</source>
        <translation>The MIDI format of the file is neither 0, 1 nor 2.</translation>
    </message>
    <message>
        <source>Eine Spur der Datei fehlt oder beginnt nicht mit „MTrk“.</source>
        <translation>A track of the file is missing or does not begin with “MTrk”.</translation>
    </message>
    <message>
        <source>Eine Spur der Datei ließ sich nicht lesen.</source>
        <translation>A track of the file could not be read.</translation>
    </message>
    <message>
        <source>Die Datei enthält keine Spur: es gibt nichts zu spielen.</source>
        <translation>The file contains no track: there is nothing to play.</translation>
    </message>
    <message>
        <source>Der MIDI-Kopf gibt die Zeiteinteilung 0 an: alle Ereignisse liegen bei 0 ms.</source>
        <translation>The MIDI header gives a time division of 0: every event lies at 0 ms.</translation>
    </message>
    <message>
        <source>Die Datei endet mitten in einer Spur.</source>
        <translation>The file ends in the middle of a track.</translation>
    </message>
    <message>
        <source>Ein Meta-Ereignis der Datei ist fehlerhaft.</source>
        <translation>A meta event of the file is malformed.</translation>
    </message>
    <message>
        <source>Die Datei ließ sich nicht lesen.</source>
        <translation>The file could not be read.</translation>
    </message>
</context>
<context>
    <name>MainEncoding</name>
    <message>
        <source>Westeuropäisch</source>
        <translation>Western European</translation>
    </message>
    <message>
        <source>Kyrillisch</source>
        <translation>Cyrillic</translation>
    </message>
    <message>
        <source>Japanisch</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>Chinesisch vereinfacht</source>
        <translation>Simplified Chinese</translation>
    </message>
    <message>
        <source>Chinesisch traditionell</source>
        <translation>Traditional Chinese</translation>
    </message>
    <message>
        <source>Koreanisch</source>
        <translation>Korean</translation>
    </message>
</context>
<context>
    <name>PlaylistModel</name>
    <message>
        <source>Als Nächstes: %1.
%2</source>
        <translation>Up next: %1.
%2</translation>
    </message>
</context>
<context>
    <name>PortChoice</name>
    <message>
        <source>Keine Tonausgabe: Es wurde kein MIDI-Ausgang gefunden. Bitte installieren Sie eine General-MIDI-Soundfont (z. B. das Paket timgm6mb-soundfont oder fluid-soundfont-gm) für den eingebauten Synthesizer oder schließen Sie ein MIDI-Gerät an.</source>
        <translation>No sound output: no MIDI output was found. Please install a General MIDI sound font (for example the package timgm6mb-soundfont or fluid-soundfont-gm) for the built-in synthesizer, or connect a MIDI device.</translation>
    </message>
    <message>
        <source>Keine Tonausgabe: Der eingebaute Synthesizer findet kein Audiogerät. Bitte prüfen Sie die Audioausgabe (PipeWire, PulseAudio oder ALSA) oder wählen Sie einen anderen MIDI-Ausgang.</source>
        <translation>No sound output: the built-in synthesizer finds no audio device. Please check the audio output (PipeWire, PulseAudio or ALSA) or choose another MIDI output.</translation>
    </message>
    <message>
        <source>Keine Tonausgabe: Für den eingebauten Synthesizer wurde keine General-MIDI-Soundfont gefunden. Bitte installieren Sie eine, z. B. das Paket timgm6mb-soundfont oder fluid-soundfont-gm.</source>
        <translation>No sound output: no General MIDI sound font was found for the built-in synthesizer. Please install one, for example the package timgm6mb-soundfont or fluid-soundfont-gm.</translation>
    </message>
    <message>
        <source>Keine Tonausgabe: Kein MIDI-Ausgang konnte geöffnet werden (Fehler %1). Bitte installieren Sie eine General-MIDI-Soundfont (z. B. timgm6mb-soundfont) oder schließen Sie ein MIDI-Gerät an.</source>
        <translation>No sound output: no MIDI output could be opened (error %1). Please install a General MIDI sound font (for example timgm6mb-soundfont) or connect a MIDI device.</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Playliste</source>
        <translation>Playlist</translation>
    </message>
</context>
<context>
    <name>zelbrin::EventListModel</name>
    <message>
        <source>Eigenschaften</source>
        <translation>Properties</translation>
    </message>
</context>
<context>
    <name>zelbrin::LoopMarksBar</name>
    <message>
        <source>%1 von %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>, A bei %1</source>
        <translation>, A at %1</translation>
    </message>
    <message>
        <source>, B bei %1</source>
        <translation>, B at %1</translation>
    </message>
</context>
<context>
    <name>zelbrin::MixerPanel</name>
    <message>
        <source>Kanäle</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>Pan</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>Hall</source>
        <translation>Reverb</translation>
    </message>
    <message>
        <source>Chorus</source>
        <translation>Chorus</translation>
    </message>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Instrument (hält gegen die Programmwechsel des Songs)</source>
        <translation>Instrument (holds against the song&apos;s program changes)</translation>
    </message>
    <message>
        <source>(Song)</source>
        <translation>(Song)</translation>
    </message>
    <message>
        <source>Panorama</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>Song</source>
        <translation>Song</translation>
    </message>
    <message>
        <source>Die Einstellungen des Songs</source>
        <translation>The song&apos;s own settings</translation>
    </message>
    <message>
        <source>Gesamt</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>Gesamtlautstärke</source>
        <translation>Master volume</translation>
    </message>
    <message>
        <source>Halten</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>Hält das Instrument gegen die Programmwechsel des Songs</source>
        <translation>Keeps the instrument against the song&apos;s own program changes</translation>
    </message>
    <message>
        <source>M</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Stumm</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Solo</source>
        <translation>Solo</translation>
    </message>
    <message>
        <source>Was der Kanal spielt</source>
        <translation>What the channel plays</translation>
    </message>
    <message>
        <source>Kanal %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>Einstellungen des Songs</source>
        <translation>The song&apos;s settings</translation>
    </message>
</context>
<context>
    <name>zelbrin::PlaylistModel</name>
    <message>
        <source>Dateipfad</source>
        <translation>File path</translation>
    </message>
</context>
<context>
    <name>zelbrin::TAboutForm</name>
    <message>
        <source>Spenden</source>
        <translation>Donate</translation>
    </message>
</context>
<context>
    <name>zelbrin::TAudioExportDialog</name>
    <message>
        <source>WAV (unkomprimiert)</source>
        <translation>WAV (uncompressed)</translation>
    </message>
    <message>
        <source>FLAC (verlustfrei)</source>
        <translation>FLAC (lossless)</translation>
    </message>
    <message>
        <source>Als Audio exportieren</source>
        <translation>Export as Audio</translation>
    </message>
    <message>
        <source>Zieldatei wählen</source>
        <translation>Choose the target file</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Datei:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>Mit der eingestellten Transponierung, dem Tempo und den stummen Spuren.</source>
        <translation>With the transposition, tempo and muted tracks as they are set.</translation>
    </message>
    <message>
        <source>Bitte eine Zieldatei angeben.</source>
        <translation>Please give a target file.</translation>
    </message>
    <message>
        <source>%1 ist ein Ordner.</source>
        <translation>%1 is a folder.</translation>
    </message>
    <message>
        <source>In %1 kann nicht geschrieben werden.</source>
        <translation>Cannot write to %1.</translation>
    </message>
    <message>
        <source>Die Zieldatei ist die MIDI-Datei selbst.</source>
        <translation>The target file is the MIDI file itself.</translation>
    </message>
    <message>
        <source>Wird exportiert …</source>
        <translation>Exporting …</translation>
    </message>
    <message>
        <source>noch %1</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>Geschrieben: %1</source>
        <translation>Written: %1</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Export fehlgeschlagen: %1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>Zieldatei</source>
        <translation>Target file</translation>
    </message>
</context>
<context>
    <name>zelbrin::TEditForm</name>
    <message>
        <source>Markertext</source>
        <translation>Marker text</translation>
    </message>
    <message>
        <source>Cuepoint-Text</source>
        <translation>Cue point text</translation>
    </message>
</context>
<context>
    <name>zelbrin::TEventForm</name>
    <message>
        <source>Event-Liste</source>
        <translation>Event List</translation>
    </message>
    <message>
        <source>Spur Nr.</source>
        <translation>Track no.</translation>
    </message>
    <message>
        <source>Anzahl Tempo-Messages=</source>
        <translation>Number of tempo messages=</translation>
    </message>
    <message>
        <source>Tempo-Liste</source>
        <translation>Tempo List</translation>
    </message>
    <message>
        <source>Anzahl SysEx-Messages=</source>
        <translation>Number of SysEx messages=</translation>
    </message>
    <message>
        <source>Anzahl Taktart-Messages=</source>
        <translation>Number of time signatures=</translation>
    </message>
    <message>
        <source>Taktart-Liste</source>
        <translation>Time Signatures</translation>
    </message>
    <message>
        <source>Spur Nr. %1</source>
        <translation>Track no. %1</translation>
    </message>
    <message>
        <source>Dieser Track enthält keine Events.</source>
        <translation>This track contains no events.</translation>
    </message>
</context>
<context>
    <name>zelbrin::TKaraokePanel</name>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Auflösung</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Spur</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>Spurname</source>
        <translation>Track name</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>Track-Länge in Bytes</source>
        <translation>Track length in bytes</translation>
    </message>
    <message>
        <source>Lied-Information</source>
        <translation>Song information</translation>
    </message>
    <message>
        <source>Liedtext</source>
        <translation>Lyrics</translation>
    </message>
    <message>
        <source>Eingabetaste öffnet das Karaoke-Vollbild.</source>
        <translation>Enter opens the karaoke full screen.</translation>
    </message>
    <message>
        <source>Copyright: %1</source>
        <translation>Copyright: %1</translation>
    </message>
    <message>
        <source>Format: %1</source>
        <translation>Format: %1</translation>
    </message>
    <message>
        <source>Auflösung: %1 Ticks per Quarter</source>
        <translation>Resolution: %1 ticks per quarter</translation>
    </message>
    <message>
        <source>Spur %1: %2, Instrument %3, %4 Bytes</source>
        <translation>Track %1: %2, instrument %3, %4 bytes</translation>
    </message>
</context>
<context>
    <name>zelbrin::TLyricsScreen</name>
    <message>
        <source>Karaoke-Vollbild</source>
        <translation>Karaoke Full Screen</translation>
    </message>
    <message>
        <source>Lyrics-Versatz: %1 ms</source>
        <translation>Lyrics offset: %1 ms</translation>
    </message>
    <message>
        <source>Melodie aus</source>
        <translation>Melody off</translation>
    </message>
    <message>
        <source>Melodie an</source>
        <translation>Melody on</translation>
    </message>
    <message>
        <source>Keine Melodiestimme gefunden</source>
        <translation>No melody part found</translation>
    </message>
    <message>
        <source>Leertaste spielt und hält an, Pfeiltasten springen 5 Sekunden, Bild auf und ab transponieren, Plus und Minus verschieben den Liedtext, Esc schließt.</source>
        <translation>Space plays and pauses, the arrow keys jump 5 seconds, Page Up and Page Down transpose, plus and minus shift the lyrics, Esc closes.</translation>
    </message>
    <message>
        <source>Transponiert: %1</source>
        <translation>Transposed: %1</translation>
    </message>
</context>
<context>
    <name>zelbrin::TLyricsScreenDialog</name>
    <message>
        <source>Karaoke-Vollbild einrichten</source>
        <translation>Set up karaoke full screen</translation>
    </message>
    <message>
        <source>Hintergrund:</source>
        <translation>Background:</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Gesungener Text:</source>
        <translation>Sung text:</translation>
    </message>
    <message>
        <source>Nächste Zeile:</source>
        <translation>Next line:</translation>
    </message>
    <message>
        <source>Fett</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>Schrift:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>kein Bild</source>
        <translation>no picture</translation>
    </message>
    <message>
        <source>Wählen…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Hintergrundbild</source>
        <translation>Background picture</translation>
    </message>
    <message>
        <source>Bilder (*.png *.jpg *.jpeg *.bmp *.webp)</source>
        <translation>Pictures (*.png *.jpg *.jpeg *.bmp *.webp)</translation>
    </message>
    <message>
        <source>Kein Bild</source>
        <translation>No picture</translation>
    </message>
    <message>
        <source>Hintergrundbild:</source>
        <translation>Background picture:</translation>
    </message>
    <message>
        <source>Der Text bekommt einen dunklen Rand und bleibt so auch auf einem Bild lesbar.</source>
        <translation>The text gets a dark outline, so it stays legible on a picture too.</translation>
    </message>
    <message>
        <source>Das Bild „%1“ kann nicht gelesen werden: %2</source>
        <translation>The picture “%1” cannot be read: %2</translation>
    </message>
</context>
<context>
    <name>zelbrin::TMainForm</name>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Wie der Desktop</source>
        <translation>Same as the Desktop</translation>
    </message>
    <message>
        <source>Die neue Sprache gilt ab dem nächsten Start von Zelbrin.</source>
        <translation>The new language takes effect the next time Zelbrin starts.</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>&amp;Öffnen</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Speichern unter…</source>
        <translation>Save As…</translation>
    </message>
    <message>
        <source>Speichern mit Änderungen…</source>
        <translation>Save With Changes…</translation>
    </message>
    <message>
        <source>Als Audio exportieren…</source>
        <translation>Export as Audio…</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Text und Lyrics</source>
        <translation>Text and Lyrics</translation>
    </message>
    <message>
        <source>Midi-Event-Liste</source>
        <translation>MIDI Event List</translation>
    </message>
    <message>
        <source>Wiedergabe</source>
        <translation>Playback</translation>
    </message>
    <message>
        <source>A-Punkt setzen</source>
        <translation>Set Point A</translation>
    </message>
    <message>
        <source>B-Punkt setzen</source>
        <translation>Set Point B</translation>
    </message>
    <message>
        <source>A–B-Schleife aufheben</source>
        <translation>Clear A–B Loop</translation>
    </message>
    <message>
        <source>Kanäle</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Karaoke-Vollbild</source>
        <translation>Karaoke Full Screen</translation>
    </message>
    <message>
        <source>Karaoke-Bildschirm</source>
        <translation>Karaoke Screen</translation>
    </message>
    <message>
        <source>Playliste</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Programm-Information</source>
        <translation>About this program</translation>
    </message>
    <message>
        <source>Stress-Test</source>
        <translation>Stress Test</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>PlayList abspielen</source>
        <translation>Play Playlist</translation>
    </message>
    <message>
        <source>Transpose:</source>
        <translation>Transpose:</translation>
    </message>
    <message>
        <source>Tempo:</source>
        <translation>Tempo:</translation>
    </message>
    <message>
        <source>Tempo in Prozent des Originals, Tonhöhe bleibt</source>
        <translation>Tempo in percent of the original, pitch unchanged</translation>
    </message>
    <message>
        <source>Input:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>MIDI-Ports werden geöffnet …</source>
        <translation>Opening the MIDI ports …</translation>
    </message>
    <message>
        <source>Die MIDI-Ports antworten nicht; es geht mit den geöffneten weiter.</source>
        <translation>The MIDI ports do not respond; continuing with the ones that opened.</translation>
    </message>
    <message>
        <source>Der MIDI-Ausgang &quot;%1&quot; antwortet nicht und wird nicht benutzt.</source>
        <translation>The MIDI output &quot;%1&quot; does not respond and will not be used.</translation>
    </message>
    <message>
        <source>Datei kann nicht geladen werden.</source>
        <translation>The file cannot be loaded.</translation>
    </message>
    <message>
        <source>Beim Laden der Datei wurden Fehler festgestellt.</source>
        <translation>Errors were found while the file was loaded.</translation>
    </message>
    <message>
        <source>MIDI-Event-Liste</source>
        <translation>MIDI Event List</translation>
    </message>
    <message>
        <source>AutoPlay beenden</source>
        <translation>Stop AutoPlay</translation>
    </message>
    <message>
        <source>Liste abspielen</source>
        <translation>Play List</translation>
    </message>
    <message>
        <source>nicht gefunden</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>nicht lesbar</source>
        <translation>unreadable</translation>
    </message>
    <message>
        <source>Übersprungen: </source>
        <translation>Skipped: </translation>
    </message>
    <message>
        <source>Ein unbekannter Fehler ist aufgetreten.<byte value="xd"/>
Bitte beenden Sie diese Anwendung.</source>
        <translation>An unknown error has occurred.
Please close this application.</translation>
    </message>
    <message>
        <source>Bitte senden Sie die MIDI-Datei, die diesen Fehler ausgelöst hat, zur Prüfung an %1</source>
        <translation>Please send the MIDI file that caused this error to %1 so that it can be examined</translation>
    </message>
    <message>
        <source>Kein Lied geladen.</source>
        <translation>No song loaded.</translation>
    </message>
    <message>
        <source>Zeichensatz des Liedes</source>
        <translation>Character Set of the Song</translation>
    </message>
    <message>
        <source>Schleifenanfang an der Spielposition setzen (A)</source>
        <translation>Set the loop start at the play position (A)</translation>
    </message>
    <message>
        <source>Schleifenende an der Spielposition setzen (B)</source>
        <translation>Set the loop end at the play position (B)</translation>
    </message>
    <message>
        <source>A–B aus</source>
        <translation>A–B off</translation>
    </message>
    <message>
        <source>A–B-Schleife aufheben (X)</source>
        <translation>Clear the A–B loop (X)</translation>
    </message>
    <message>
        <source>B muss hinter A liegen.</source>
        <translation>B must come after A.</translation>
    </message>
    <message>
        <source>-geändert.</source>
        <translation>-changed.</translation>
    </message>
    <message>
        <source>-Kopie.</source>
        <translation>-copy.</translation>
    </message>
    <message>
        <source>Speichern mit Änderungen</source>
        <translation>Save With Changes</translation>
    </message>
    <message>
        <source>Speichern unter</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>MIDI-Datei (*.mid *.MID *.kar *.KAR)</source>
        <translation>MIDI file (*.mid *.MID *.kar *.KAR)</translation>
    </message>
    <message>
        <source>Die Datei wurde nicht gespeichert:</source>
        <translation>The file was not saved:</translation>
    </message>
    <message>
        <source>Gespeichert: %1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>Das Audiogerät von &quot;%1&quot; ist nicht mehr da. Einen anderen Ausgang wählen, oder diesen wieder, sobald das Gerät zurück ist.</source>
        <translation>The audio device of &quot;%1&quot; is gone. Choose another output, or this one again once the device is back.</translation>
    </message>
    <message>
        <source> (getrennt)</source>
        <translation> (disconnected)</translation>
    </message>
    <message>
        <source>MIDI-Ausgang wieder verbunden: </source>
        <translation>MIDI output connected again: </translation>
    </message>
    <message>
        <source>Der MIDI-Ausgang „%1“ ist nicht mehr verfügbar (Gerät getrennt oder Programm beendet). Die Wiedergabe wurde angehalten; bitte wählen Sie einen anderen Ausgang.</source>
        <translation>The MIDI output “%1” is no longer available (device disconnected or program ended). Playback has been stopped; please choose another output.</translation>
    </message>
    <message>
        <source>Melodie aus</source>
        <translation>Melody off</translation>
    </message>
    <message>
        <source>Einstellungen für dieses Lied vergessen</source>
        <translation>Forget the settings for this song</translation>
    </message>
    <message>
        <source>Latenz des Ausgangs…</source>
        <translation>Output latency…</translation>
    </message>
    <message>
        <source>Karaoke-Vollbild einrichten…</source>
        <translation>Set up karaoke full screen…</translation>
    </message>
    <message>
        <source>Latenz des Ausgangs</source>
        <translation>Output latency</translation>
    </message>
    <message>
        <source>So viele Millisekunden nach dem Senden ist „%1“ zu hören (ein externer Synthesizer, HDMI oder Bluetooth); Lyrics und Uhr folgen dem Klang:</source>
        <translation>This many milliseconds after sending, “%1” is heard (an external synthesizer, HDMI or Bluetooth); lyrics and clock follow the sound:</translation>
    </message>
    <message>
        <source>Die Latenz für „%1“ kann nicht gespeichert werden: der Name passt nicht in die Einstellungsdatei, oder sie ist nicht beschreibbar.</source>
        <translation>The latency for “%1” cannot be saved: the name does not fit into the settings file, or the file cannot be written.</translation>
    </message>
    <message>
        <source>Stummt die Melodiestimme (Spur %1); Taste M</source>
        <translation>Mutes the melody part (track %1); key M</translation>
    </message>
    <message>
        <source>In diesem Lied wurde keine Melodiestimme gefunden.</source>
        <translation>No melody part was found in this song.</translation>
    </message>
    <message>
        <source>Tonart des Lieds, nach dem Transponieren</source>
        <translation>The song&apos;s key, after transposing</translation>
    </message>
    <message>
        <source>Neue Liste …</source>
        <translation>New list …</translation>
    </message>
    <message>
        <source>Neue Liste</source>
        <translation>New list</translation>
    </message>
    <message>
        <source>Name der Liste:</source>
        <translation>Name of the list:</translation>
    </message>
    <message>
        <source>Eine Liste &quot;%1&quot; gibt es schon, oder der Name geht nicht.</source>
        <translation>A list &quot;%1&quot; exists already, or the name cannot be used.</translation>
    </message>
    <message>
        <source>Liste umbenennen …</source>
        <translation>Rename list …</translation>
    </message>
    <message>
        <source>Liste umbenennen</source>
        <translation>Rename list</translation>
    </message>
    <message>
        <source>Liste löschen</source>
        <translation>Delete list</translation>
    </message>
    <message>
        <source>Die Einstellungsdatei %1 kann nicht geschrieben werden: %2

Änderungen werden ab jetzt in %3 gespeichert.</source>
        <translation>The settings file %1 cannot be written: %2

Changes are saved in %3 from now on.</translation>
    </message>
    <message>
        <source>Soundfonts und Klang…</source>
        <translation>Sound fonts and sound…</translation>
    </message>
    <message>
        <source>Abspielen</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Spielt das Lied ab oder setzt es fort.</source>
        <translation>Plays the song or resumes it.</translation>
    </message>
    <message>
        <source>Stopp</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Hält das Lied an; ein zweites Mal gedrückt geht es an den Anfang zurück.</source>
        <translation>Pauses the song; pressed a second time, it goes back to the start.</translation>
    </message>
    <message>
        <source>Wiederholen</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Spielt die Playliste der Reihe nach ab.</source>
        <translation>Plays the playlist in order.</translation>
    </message>
    <message>
        <source>Halbtöne, um die das Lied höher oder tiefer klingt.</source>
        <translation>Semitones by which the song sounds higher or lower.</translation>
    </message>
    <message>
        <source>MIDI-Kanal, auf dem die Noten des MIDI-Eingangs zum Ausgang weitergehen.</source>
        <translation>MIDI channel on which the notes of the MIDI input go on to the output.</translation>
    </message>
    <message>
        <source>MIDI-Ausgang</source>
        <translation>MIDI output</translation>
    </message>
    <message>
        <source>Das Gerät, auf dem das Lied erklingt.</source>
        <translation>The device the song plays on.</translation>
    </message>
    <message>
        <source>Anzeige des MIDI-Eingangs</source>
        <translation>MIDI input indicator</translation>
    </message>
    <message>
        <source>Spuren</source>
        <translation>Tracks</translation>
    </message>
    <message>
        <source>Position im Lied</source>
        <translation>Position in the song</translation>
    </message>
    <message>
        <source>Sekunden seit dem Anfang des Liedes. Pfeiltasten springen 5 Sekunden, Bild auf und ab 30 Sekunden, Pos1 an den Anfang.</source>
        <translation>Seconds since the start of the song. The arrow keys jump 5 seconds, Page Up and Page Down 30 seconds, Home to the start.</translation>
    </message>
    <message>
        <source>Wiederholung an: das Lied oder die Playliste beginnt von vorn.</source>
        <translation>Repeat on: the song or the playlist starts again.</translation>
    </message>
    <message>
        <source>Wiederholung aus.</source>
        <translation>Repeat off.</translation>
    </message>
    <message>
        <source>%1 MIDI-Ports, hier auf den 16 Kanälen des ersten</source>
        <translation>%1 MIDI ports, played here on the 16 channels of the first</translation>
    </message>
    <message>
        <source>Aussetzer im Klang: der eingebaute Synthesizer puffert jetzt %1 ms (Soundfonts und Klang: Latenz).</source>
        <translation>Dropouts in the sound: the built-in synthesizer now buffers %1 ms (Sound fonts and sound: Latency).</translation>
    </message>
</context>
<context>
    <name>zelbrin::TPlaylistForm</name>
    <message>
        <source>Datei hinzufügen</source>
        <translation>Add File</translation>
    </message>
    <message>
        <source>Bitte rechte Maustaste benutzen !</source>
        <translation>Please use the right mouse button!</translation>
    </message>
    <message>
        <source>Rechte Maustaste für löschen + Reihenfolge ändern</source>
        <translation>Right mouse button to delete and to change the order</translation>
    </message>
    <message>
        <source>nach oben</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>nach unten</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>als Nächstes spielen</source>
        <translation>play next</translation>
    </message>
    <message>
        <source>Alle %1 Einträge aus der Liste nehmen?</source>
        <translation>Take all %1 entries out of the list?</translation>
    </message>
    <message>
        <source>Dateien…</source>
        <translation>Files…</translation>
    </message>
    <message>
        <source>Mehrere Dateien auf einmal hinzufügen</source>
        <translation>Add several files at once</translation>
    </message>
    <message>
        <source>Ordner…</source>
        <translation>Folder…</translation>
    </message>
    <message>
        <source>Einen Ordner mit seinen Unterordnern hinzufügen</source>
        <translation>Add a folder with its subfolders</translation>
    </message>
    <message>
        <source>Listen</source>
        <translation>Lists</translation>
    </message>
    <message>
        <source>Pfade relativ zur Liste schreiben</source>
        <translation>Write paths relative to the list</translation>
    </message>
    <message>
        <source>M3U importieren …</source>
        <translation>Import M3U …</translation>
    </message>
    <message>
        <source>M3U exportieren …</source>
        <translation>Export M3U …</translation>
    </message>
    <message>
        <source>Leeren</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Liste leeren</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>Suchen</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Titel, Interpret oder Dateiname</source>
        <translation>Title, artist or file name</translation>
    </message>
    <message>
        <source>Wiederholen: aus</source>
        <translation>Repeat: off</translation>
    </message>
    <message>
        <source>Wiederholen: Titel</source>
        <translation>Repeat: song</translation>
    </message>
    <message>
        <source>Wiederholen: Liste</source>
        <translation>Repeat: list</translation>
    </message>
    <message>
        <source>Zufällig</source>
        <translation>Shuffle</translation>
    </message>
    <message>
        <source>Jeder Eintrag einmal, in zufälliger Reihenfolge</source>
        <translation>Every entry once, in random order</translation>
    </message>
    <message>
        <source>Pause </source>
        <translation>Gap </translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Stille zwischen zwei Liedern</source>
        <translation>Silence between two songs</translation>
    </message>
    <message>
        <source>als Nächstes</source>
        <translation>play next</translation>
    </message>
    <message>
        <source>Die markierten Einträge nach dem laufenden Lied spielen</source>
        <translation>Play the marked entries after the song that is playing</translation>
    </message>
    <message>
        <source>MIDI-Standart-Datei (*.mid *.MID);;Karaoke-Datei (*.kar *.KAR)</source>
        <translation>Standard MIDI file (*.mid *.MID);;Karaoke file (*.kar *.KAR)</translation>
    </message>
    <message>
        <source>Liste: %1</source>
        <translation>List: %1</translation>
    </message>
    <message>
        <source>Playlisten (*.m3u *.m3u8 *.M3U *.M3U8)</source>
        <translation>Playlists (*.m3u *.m3u8 *.M3U *.M3U8)</translation>
    </message>
    <message>
        <source>M3U8-Playliste (*.m3u8);;M3U-Playliste (*.m3u)</source>
        <translation>M3U8 playlist (*.m3u8);;M3U playlist (*.m3u)</translation>
    </message>
    <message>
        <source>Die Playliste %1 kann nicht gelesen werden: %2</source>
        <translation>The playlist %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>Die Datei %1 ist zu groß für eine Playliste.</source>
        <translation>The file %1 is too large for a playlist.</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n Einträge übernommen.</source>
        <translation>
            <numerusform>%1: %n entry taken over.</numerusform>
            <numerusform>%1: %n entries taken over.</numerusform>
        </translation>
    </message>
    <message>
        <source>Zeile %1: #EXTINF ohne Titel</source>
        <translation>Line %1: #EXTINF without a title</translation>
    </message>
    <message>
        <source>Zeile %1 übergangen: eine Datei auf einem anderen Rechner</source>
        <translation>Line %1 passed over: a file on another computer</translation>
    </message>
    <message>
        <source>Zeile %1 übergangen: keine Datei</source>
        <translation>Line %1 passed over: not a file</translation>
    </message>
    <message>
        <source>Zeile %1 übergangen: keine MIDI-Datei: %2</source>
        <translation>Line %1 passed over: not a MIDI file: %2</translation>
    </message>
    <message>
        <source>Nicht gefunden: %1</source>
        <translation>Not found: %1</translation>
    </message>
    <message numerus="yes">
        <source>… und %n weitere nicht gefunden</source>
        <translation>
            <numerusform>… and %n more not found</numerusform>
            <numerusform>… and %n more not found</numerusform>
        </translation>
    </message>
    <message>
        <source>Die Playliste %1 kann nicht geschrieben werden: %2</source>
        <translation>The playlist %1 cannot be written: %2</translation>
    </message>
    <message numerus="yes">
        <source>%n Einträge mit einem Zeilenumbruch im Namen fehlen in der Liste.</source>
        <translation>
            <numerusform>%n entry with a line break in its name is missing from the list.</numerusform>
            <numerusform>%n entries with a line break in their names are missing from the list.</numerusform>
        </translation>
    </message>
    <message>
        <source>Playliste</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>Strg+Pfeil nach oben und unten verschieben den Eintrag, Entf löscht ihn; die Menütaste öffnet das Menü.</source>
        <translation>Ctrl+Up and Ctrl+Down move the entry, Delete deletes it; the menu key opens the menu.</translation>
    </message>
</context>
<context>
    <name>zelbrin::TSoundFontDialog</name>
    <message>
        <source>Soundfonts und Klang</source>
        <translation>Sound fonts and sound</translation>
    </message>
    <message>
        <source>Soundfonts</source>
        <translation>Sound fonts</translation>
    </message>
    <message>
        <source>Angehakte Soundfonts spielen, der obere vor den unteren (ein Schlagzeug-Soundfont über einem GM-Soundfont):</source>
        <translation>Checked sound fonts play, the upper one over those below (a drum sound font over a GM sound font):</translation>
    </message>
    <message>
        <source>Hinzufügen…</source>
        <translation>Add…</translation>
    </message>
    <message>
        <source>Nach oben</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Nach unten</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Klang</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>Hall</source>
        <translation>Reverb</translation>
    </message>
    <message>
        <source>Chorus</source>
        <translation>Chorus</translation>
    </message>
    <message>
        <source>Stimmen höchstens:</source>
        <translation>Voices at most:</translation>
    </message>
    <message>
        <source>Reset vor dem Lied</source>
        <translation>Reset before the song</translation>
    </message>
    <message>
        <source>keiner</source>
        <translation>none</translation>
    </message>
    <message>
        <source>aus der Datei</source>
        <translation>from the file</translation>
    </message>
    <message>
        <source>Reset:</source>
        <translation>Reset:</translation>
    </message>
    <message>
        <source>Pause danach:</source>
        <translation>Pause after it:</translation>
    </message>
    <message>
        <source>Soundfont hinzufügen</source>
        <translation>Add sound font</translation>
    </message>
    <message>
        <source>Soundfonts (*.sf2 *.sf3 *.SF2 *.SF3)</source>
        <translation>Sound fonts (*.sf2 *.sf3 *.SF2 *.SF3)</translation>
    </message>
    <message>
        <source>Der eingebaute Synthesizer spielt nicht; die Wahl gilt ab dem nächsten Start.</source>
        <translation>The built-in synthesizer is not playing; the choice takes effect from the next start.</translation>
    </message>
    <message>
        <source>Es spielt kein Soundfont.</source>
        <translation>No sound font is playing.</translation>
    </message>
    <message>
        <source>Es spielt: %1</source>
        <translation>Playing: %1</translation>
    </message>
    <message>
        <source>Die Soundfonts konnten nicht geladen werden: %1. Es spielt weiter, was vorher spielte.</source>
        <translation>The sound fonts could not be loaded: %1. What played before plays on.</translation>
    </message>
    <message>
        <source>Wie lange eine gespielte Taste bis zum Lautsprecher braucht. Ein größerer Puffer hilft gegen Aussetzer, eine kleinere Zahl spielt direkter.</source>
        <translation>How long a key played takes to reach the speaker. A larger buffer helps against dropouts, a smaller figure plays more directly.</translation>
    </message>
    <message>
        <source>Latenz:</source>
        <translation>Latency:</translation>
    </message>
    <message>
        <source>%1 ms (Standard)</source>
        <translation>%1 ms (default)</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
</context>
<context>
    <name>zelbrin::TStresstestForm</name>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>zelbrin::TTempoBox</name>
    <message>
        <source>Tempo von %1 bis %2 %</source>
        <translation>Tempo from %1 to %2 %</translation>
    </message>
</context>
<context>
    <name>zelbrin::TTextFrame1</name>
    <message>
        <source>Liste als Text speichern</source>
        <translation>Save List as Text</translation>
    </message>
    <message>
        <source>Lyrik</source>
        <translation>Lyrics</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Textdateien (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>im aktuellen Verzeichnis</source>
        <translation>in the current folder</translation>
    </message>
    <message>
        <source>im Ordner &quot;%1&quot;</source>
        <translation>in the folder &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Der Text wurde als<byte value="xd"/>&quot;%1&quot;<byte value="xd"/>%2 gespeichert.</source>
        <translation>The text was saved as
&quot;%1&quot;
%2.</translation>
    </message>
</context>
<context>
    <name>zelbrin::TTrackInfoPanel</name>
    <message>
        <source> Mio.</source>
        <translation> M</translation>
    </message>
    <message>
        <source>%1, Spur %2</source>
        <translation>%1, track %2</translation>
    </message>
    <message>
        <source>Spur %1: %2</source>
        <translation>Track %1: %2</translation>
    </message>
    <message>
        <source>Instrument %1</source>
        <translation>Instrument %1</translation>
    </message>
    <message>
        <source>Programm %1</source>
        <translation>Program %1</translation>
    </message>
    <message>
        <source>%1 Events</source>
        <translation>%1 events</translation>
    </message>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>solo</source>
        <translation>solo</translation>
    </message>
    <message>
        <source>stumm</source>
        <translation>muted</translation>
    </message>
    <message>
        <source>Solo</source>
        <translation>Solo</translation>
    </message>
    <message>
        <source>Nur die Spuren mit Solo hören.</source>
        <translation>Hear only the tracks set to solo.</translation>
    </message>
    <message>
        <source>Stumm</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Diese Spur nicht hören.</source>
        <translation>Do not hear this track.</translation>
    </message>
</context>
</TS>
