<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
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
</context>
</TS>
