/*
 * Looks up German user texts by number in one constant table. The texts are UTF-8 and the panel
 * converts them on use, with QString::fromUtf8 for widgets and Utf8ToCp1252 for message boxes.
 * Nothing is built or changed at run time, so the pointers handed out stay valid until the program
 * ends and must not be freed.
 */
#include "DwlStrings.h"

namespace {

struct Entry {
    int id;
    const char* text;
};

// The order carries no meaning (128 stands behind 57665), because the search does not rely on
// sorting. Ids must stay unique, as a second entry with the same id would not be found. Text 61245
// ends in a blank because the panel appends its index: index 3 makes "Verbindung 03".
const Entry kStrings[] = {
    {1008, "Anzahl der Telefone bestätigen und Verbindungen erneut aufbauen...\nEingabe bestätigen/Refresh"},
    {32775, "Passt die Fenstergröße an die Download-Fenster an.\nFenstergröße anpassen"},
    {32780, "Schreibt die Verbindungen und Meldungen in die Log-Datei des Tages.\nLog File verwenden"},
    {57601, "Öffnet eine Firmware-Datei.\nÖffnen"},
    {57664, "Zeigt Programm-Informationen, Versionsnummer und Copyright an.\nInfo"},
    {57665, "Beendet das Programm.\nBeenden"},
    {128, "Flashdesk"},
    {61205, "Wollen Sie wirklich eine ältere Software-Version in Ihr Telefon übertragen?"},
    {61206, "Die Software paßt nicht zum angeschlossen Telefon."},
    {61210,
     "Timeout... Vermutlich wurde die Verbindung unterbrochen.\nÜberprüfen Sie die Anschlußleitung und starten Sie "
     "den Download erneut."},
    {61211, "Das Telefon hat die Verbindung abgelehnt. Bitte versuchen Sie es nochmal."},
    {61213, "Der Download war erfolgreich."},
    {61214, "Unbekannte Nachricht:"},
    {61215, "Die Verbindung wies zuviele Fehler auf."},
    {61217, "Download abbrechen"},
    {61218, "Starte Download"},
    {61221, "Lösche Flash..."},
    {61222, "Fehler bei der Datenübertragung."},
    {61223, "Fehler beim Schreiben der Daten."},
    {61224, "Es konnte zu folgendem Telefon keine\nVerbindung aufgebaut werden: "},
    {61234, "Steuern Sie hiermit den Download..."},
    {61235,
     "Bei einem Download gehen alle Daten im Telefon verloren.\nSie sollten diese Daten deshalb vorher "
     "sichern.\n\nSoll der Download jetzt gestartet werden?"},
    {61236, "Daten ausserhalb des gültigen Adressraumes!!!\nDaten werden verworfen..."},
    {61237, "Sie haben noch mindestens eine bestehende Verbindung zu einem\nTelefon. Wollen Sie diese unterbrechen?"},
    {61238, "Es ist ein Fehler beim Verbinden aufgetreten.\nBitte wiederholen Sie den Vorgang."},
    {61239, "Die angeschlossene Hardware passt nicht."},
    {61240, "Ein Fehler ist aufgetreten, der Grund ist unbekannt."},
    {61241,
     "Es existiert noch mindestens eine Verbindung zu einem Telefon.\nBitte warten Sie bis der Download "
     "abgeschlossen ist oder\nunterbrechen Sie die Verbindung, danach können Sie eine neue\nDatei öffnen."},
    {61242, "Übertragung vom Benutzer unterbrochen!"},
    {61244, "Wollen Sie wirklich die gleiche Software-Version\nin das Telefon laden?"},
    {61245, "Verbindung "},
};

}  // namespace

const char* DwlString(int id) {
    for (const Entry& e : kStrings)
        if (e.id == id) return e.text;
    // An empty text instead of null lets callers append the result to a std::string unchecked; the
    // 0 of DwlErrorStringId would end here too.
    return "";
}
