// The printer's front-panel texts: one row per index, one column per
// language in the order of FrontPanelLanguage. Polish is Windows-1250, the
// other columns Windows-1252; bytes outside ASCII are written as octal
// escapes so that this file stays plain ASCII.
#include "text/front_panel_table.h"

namespace ziva::text {

namespace {

using Row = std::array<const char *, kFrontPanelLanguageCount>;

// English, French, German, Spanish, Dutch, Italian, Danish, Polish.
constexpr std::array<Row, kFrontPanelEntryCount> kRows{{
    /*   0 */ {"m", "m", "m", "m", "m", "m", "m", "m"},
    /*   1 */ {"mm", "mm", "mm", "mm", "mm", "mm", "mm", "mm"},
    /*   2 */ {"(mm)", "(mm)", "(mm)", "(mm)", "(mm)", "(mm)", "(mm)", "(mm)"},
    /*   3 */ {"mm/sec", "mm/s", "mm/s", "mm/s", "mm/s", "mm/s", "mm/s", "mm/s"},
    /*   4 */ {"(mm/s)", "(mm/s)", "(mm/s)", "(mm/s)", "(mm/s)", "(mm/s)", "(mm/s)", "(mm/s)"},
    /*   5 */ {"ms", "ms", "ms", "ms", "ms", "ms", "ms", "ms"},
    /*   6 */ {"", "", "", "", "", "", "", ""},
    /*   7 */ {"", "", "", "", "", "", "", ""},
    /*   8 */ {"", "", "", "", "", "", "", ""},
    /*   9 */ {"", "", "", "", "", "", "", ""},
    /*  10 */ {"[S]", "[S]", "[S]", "[E]", "[S]", "[S]", "[S]", "[S]"},
    /*  11 */ {"[F]", "[F]", "[F]", "[F]", "[T]", "[F]", "[E]", "[F]"},
    /*  12 */
    {"Pause:(Y/N)", "Mise en pause:(O/N)", "Pause:(J/N)", "Pausa:(S/N)", "Stop printen:(J/N)", "Pausa:(S/N)",
     "Pause:(J/N)", "Tryb pauza:(T/N)"},
    /*  13 */
    {"PAUSE PRINTING", "PAUSE IMPRESSION", "DRUCK PAUSIEREN", "PAUSA IMPRESI\323N", "PRINTEN PAUZEREN",
     "PAUSA STAMPA", "PAUSE UDSKRIFT", "PAUZA DRUKU"},
    /*  14 */
    {"Burn:", "Chauffe:", "Brennen:", "Quemado:", "Branden:", "Bruciatura:", "Br\346nding:", "Wypalanie:"},
    /*  15 */
    {"Select Format", "Choix format", "Format w\344hlen", "Elegir formato", "Kies formaat", "Scegli formato",
     "V\346lg format", "Wybierz format"},
    /*  16 */ {"Service", "Service", "Service", "Servicio", "Service", "Assistenza", "Service", "Serwis"},
    /*  17 */
    {"SELECT FORMAT", "CHOIX FORMAT", "FORMAT W\304HLEN", "ELEGIR FORMATO", "KIES FORMAAT", "SCEGLI FORMATO",
     "V\306LG FORMAT", "WYBIERZ FORMAT"},
    /*  18 */
    {"Set Quantity", "R\351gler quantit\351", "Menge einstellen", "Fijar cantidad", "Aantal instellen",
     "Imposta quantit\340", "Indstil antal", "Ustaw ilo\234\346"},
    /*  19 */
    {"Set Parameters", "R\351gler param\350tres", "Parameter einst.", "Fijar par\341metros",
     "Parameters instellen", "Imposta parametri", "Indstil parametre", "Ustaw parametry"},
    /*  20 */
    {"Edit Fields", "Modifier champs", "Felder bearbeiten", "Editar campos", "Velden wijzigen",
     "Modifica campi", "Rediger felter", "Edytuj pola"},
    /*  21 */ {"Field:", "Champ:", "Feld:", "Campo:", "Veld:", "Campo:", "Felt:", "Pole:"},
    /*  22 */
    {"ENTER to save", "ENTER pour valider", "ENTER zum Speichern", "ENTER para guardar",
     "ENTER om op te slaan", "ENTER per salvare", "ENTER for at gemme", "ENTER aby zapisa\346"},
    /*  23 */
    {"Print Speed/Burn", "Vitesse/Chauffe", "Geschw./Brennen", "Velocidad/Quemado", "Snelheid/Branden",
     "Velocit\340/Bruciat.", "Hastighed/Br\346nd.", "Pr\352dko\234\346/Wypal."},
    /*  24 */
    {"Peel Height:", "Hauteur d\351coll.:", "Abl\366seh\366he:", "Altura despegue:", "Afpelhoogte:",
     "Altezza distacco:", "Afrivningsh\370jde:", "Wys. odklejania:"},
    /*  25 */ {"Change", "Modifier", "\304ndern", "Cambiar", "Wijzigen", "Cambia", "\306ndre", "Zmie\361"},
    /*  26 */ {"Pressure", "Pression", "Druck", "Presi\363n", "Druk", "Pressione", "Tryk", "Nacisk"},
    /*  27 */
    {"Rotation", "Rotation", "Rotation", "Rotaci\363n", "Rotatie", "Rotazione", "Rotation", "Rotacja"},
    /*  28 */
    {"Home Offset", "D\351calage origine", "Nullpunktversatz", "Desfase origen", "Nulpunt offset",
     "Offset origine", "Nulpunktsforskydn.", "Przesuni\352cie bazy"},
    /*  29 */
    {"Speed:", "Vitesse:", "Geschw.:", "Velocidad:", "Snelheid:", "Velocit\340:", "Hastighed:",
     "Pr\352dko\234\346:"},
    /*  30 */ {"Activate", "Activer", "Aktivieren", "Activar", "Activeren", "Attiva", "Aktiver", "Aktywuj"},
    /*  31 */
    {"Printhead Pressure", "Pression t\352te", "Druckkopfdruck", "Presi\363n cabezal", "Druk printkop",
     "Pressione testina", "Printhovedtryk", "Nacisk g\263owicy"},
    /*  32 */
    {"Home Offset:", "D\351calage origine:", "Nullpunktversatz:", "Desfase origen:", "Nulpunt offset:",
     "Offset origine:", "Nulpunktsforsk.:", "Przes. bazy:"},
    /*  33 */
    {"Rotation:", "Rotation:", "Rotation:", "Rotaci\363n:", "Rotatie:", "Rotazione:", "Rotation:",
     "Rotacja:"},
    /*  34 */
    {"Edit and Press ENTER", "Modifier puis ENTER", "\304ndern, dann ENTER", "Editar y pulsar ENTER",
     "Wijzig en druk ENTER", "Modifica e premi ENTER", "Ret og tryk ENTER", "Edytuj i wci\234nij ENTER"},
    /*  35 */
    {"(paused)", "(en pause)", "(pausiert)", "(en pausa)", "(gepauzeerd)", "(in pausa)", "(p\345 pause)",
     "(wstrzymano)"},
    /*  36 */
    {"[50-700]", "[50-700]", "[50-700]", "[50-700]", "[50-700]", "[50-700]", "[50-700]", "[50-700]"},
    /*  37 */
    {"20-35 Range", "Plage 20-35", "Bereich 20-35", "Rango 20-35", "Bereik 20-35", "Intervallo 20-35",
     "Omr\345de 20-35", "Zakres 20-35"},
    /*  38 */
    {"0-%2.2d Range", "Plage 0-%2.2d", "Bereich 0-%2.2d", "Rango 0-%2.2d", "Bereik 0-%2.2d",
     "Intervallo 0-%2.2d", "Omr\345de 0-%2.2d", "Zakres 0-%2.2d"},
    /*  39 */
    {"Quantity/Rotation", "Quantit\351/Rotation", "Menge/Rotation", "Cantidad/Rotaci\363n", "Aantal/Rotatie",
     "Quantit\340/Rotazione", "Antal/Rotation", "Ilo\234\346/Rotacja"},
    /*  40 */ {"WARNING", "ATTENTION", "ACHTUNG", "AVISO", "WAARSCHUWING", "ATTENZIONE", "ADVARSEL", "UWAGA"},
    /*  41 */
    {"THIS ACTION CANCELS", "CETTE ACTION ANNULE", "DIES BRICHT DEN", "ESTA ACCI\323N CANCELA",
     "DIT ANNULEERT HET", "QUESTA AZIONE ANNULLA", "DETTE ANNULLERER", "TO PRZERYWA"},
    /*  42 */
    {"PRINTING, PROCEED ?", "L'IMPRESSION, CONTINUER ?", "DRUCK AB, WEITER ?", "LA IMPRESI\323N, \277SEGUIR?",
     "PRINTEN, DOORGAAN ?", "LA STAMPA, PROCEDERE ?", "UDSKRIVNING, FORTS\306T ?", "DRUKOWANIE, DALEJ ?"},
    /*  43 */ {"YES", "OUI", "JA", "SI", "JA", "SI", "JA", "TAK"},
    /*  44 */
    {"Display Passcodes", "Afficher codes", "Passcodes anzeigen", "Mostrar claves", "Toon toegangscodes",
     "Mostra codici", "Vis adgangskoder", "Poka\277 kody"},
    /*  45 */
    {"Set the Passcode", "Entrer le code", "Passcode eingeben", "Introducir clave", "Voer de code in",
     "Imposta il codice", "Indtast koden", "Wprowad\237 kod"},
    /*  46 */
    {"and press ENTER", "et appuyer ENTER", "und ENTER dr\374cken", "y pulsar ENTER", "en druk op ENTER",
     "e premere ENTER", "og tryk ENTER", "i wci\234nij ENTER"},
    /*  47 */ {"NO", "NON", "NEIN", "NO", "NEE", "NO", "NEJ", "NIE"},
    /*  48 */
    {"Set the Quantity", "R\351gler la quantit\351", "Menge einstellen", "Fijar la cantidad",
     "Aantal instellen", "Imposta quantit\340", "Indstil antal", "Ustaw ilo\234\346"},
    /*  49 */
    {"(0=Infinite)", "(0=Infini)", "(0=Unendlich)", "(0=Infinito)", "(0=Oneindig)", "(0=Infinito)",
     "(0=Uendelig)", "(0=Bez limitu)"},
    /*  50 */ {"Language", "Langue", "Sprache", "Idioma", "Taal", "Lingua", "Sprog", "J\352zyk"},
    /*  51 */
    {"Select the LANGUAGE", "S\351lection LANGUE", "SPRACHE W\304HLEN", "Seleccione el IDIOMA",
     "Selecteer de TAAL", "Selez. la LINGUA", "Vaelg sprog", "Wybierz j\352zyk"},
    /*  52 */
    {"Counter Rollover:", "Remise \340 z\351ro cpt:", "Z\344hler\374berlauf:", "Vuelta contador:",
     "Teller-overloop:", "Azzeram. contatore:", "T\346lleroverl\370b:", "Przepe\263n. licznika:"},
    /*  53 */
    {"Roll. No:", "N\260 rem. z\351ro:", "\334berlauf Nr:", "N\260 vuelta:", "Overloop nr:", "N. azzeram.:",
     "Overl\370b nr:", "Nr przepe\263n.:"},
    /*  54 */
    {"Batch Qty:", "Qt\351 lot:", "Losmenge:", "Cant. lote:", "Partij aantal:", "Qt\340 lotto:",
     "Partiantal:", "Ilo\234\346 partii:"},
    /*  55 */ {"Old:", "Ancien:", "Alt:", "Antiguo:", "Oud:", "Vecchio:", "Gammel:", "Stary:"},
    /*  56 */ {"New:", "Nouveau:", "Neu:", "Nuevo:", "Nieuw:", "Nuovo:", "Ny:", "Nowy:"},
    /*  57 */ {"Error", "Erreur", "Fehler", "Error", "Fout", "Errore", "Fejl", "B\263\271d"},
    /*  58 */
    {"NO FORMAT \r\nin memory", "PAS DE FORMAT \r\nen m\351moire", "KEIN FORMAT \r\nim Speicher",
     "NING\332N FORMATO \r\nen memoria", "GEEN FORMAAT \r\nin geheugen", "NESSUN FORMATO \r\nin memoria",
     "INTET FORMAT \r\ni hukommelsen", "BRAK FORMATU \r\nw pami\352ci"},
    /*  59 */
    {"Enable:", "Activer:", "Freigabe:", "Activar:", "Inschakelen:", "Abilita:", "Aktiver:", "W\263\271cz:"},
    /*  60 */
    {"Information", "Information", "Information", "Informaci\363n", "Informatie", "Informazioni",
     "Information", "Informacje"},
    /*  61 */
    {"Meterage:", "M\351trage:", "Meterzahl:", "Metraje:", "Meters:", "Metraggio:", "Meter:", "Metra\277:"},
    /*  62 */
    {"Version :", "Version :", "Version :", "Versi\363n :", "Versie  :", "Versione:", "Version :",
     "Wersja  :"},
    /*  63 */
    {"Cycles  :", "Cycles  :", "Zyklen  :", "Ciclos  :", "Cycli   :", "Cicli   :", "Cykler  :", "Cykle   :"},
    /*  64 */
    {"NO PARAMETER \r\n(Default values)", "PAS DE PARAMETRE \r\n(Valeurs par d\351faut)",
     "KEIN PARAMETER \r\n(Standardwerte)", "SIN PAR\301METROS \r\n(Valores por defecto)",
     "GEEN PARAMETER \r\n(Standaardwaarden)", "NESSUN PARAMETRO \r\n(Valori predefiniti)",
     "INGEN PARAMETER \r\n(Standardv\346rdier)", "BRAK PARAMETR\323W \r\n(Warto\234ci domy\234lne)"},
    /*  65 */
    {"Format without \r\nFIELD", "Format sans \r\nCHAMP", "Format ohne \r\nFELD", "Formato sin \r\nCAMPO",
     "Formaat zonder \r\nVELD", "Formato senza \r\nCAMPO", "Format uden \r\nFELT", "Format bez \r\nPOLA"},
    /*  66 */
    {"NO HOME OFFSET\r\n(Default value)", "PAS DE DECALAGE\r\n(Valeur par d\351faut)",
     "KEIN NULLPUNKT\r\n(Standardwert)", "SIN DESFASE\r\n(Valor por defecto)",
     "GEEN NULPUNT\r\n(Standaardwaarde)", "NESSUN OFFSET\r\n(Valore predefinito)",
     "INGEN NULPUNKT\r\n(Standardv\346rdi)", "BRAK PRZESUNI\312CIA\r\n(Warto\234\346 domy\234lna)"},
    /*  67 */
    {"NO QUANTITY\r\n(Default Value)", "PAS DE QUANTITE\r\n(Valeur par d\351faut)",
     "KEINE MENGE\r\n(Standardwert)", "SIN CANTIDAD\r\n(Valor por defecto)",
     "GEEN AANTAL\r\n(Standaardwaarde)", "NESSUNA QUANTITA'\r\n(Valore predefinito)",
     "INTET ANTAL\r\n(Standardv\346rdi)", "BRAK ILO\214CI\r\n(Warto\234\346 domy\234lna)"},
    /*  68 */
    {"PARAMETER MISSING\r\n(Default value)", "PARAMETRE ABSENT\r\n(Valeur par d\351faut)",
     "PARAMETER FEHLT\r\n(Standardwert)", "FALTA PAR\301METRO\r\n(Valor por defecto)",
     "PARAMETER ONTBREEKT\r\n(Standaardwaarde)", "PARAMETRO MANCANTE\r\n(Valore predefinito)",
     "PARAMETER MANGLER\r\n(Standardv\346rdi)", "BRAK PARAMETRU\r\n(Warto\234\346 domy\234lna)"},
    /*  69 */
    {"Time/Date", "Heure/Date", "Zeit/Datum", "Hora/Fecha", "Tijd/Datum", "Ora/Data", "Tid/Dato",
     "Czas/Data"},
    /*  70 */
    {"Print head data", "Donn\351es t\352te", "Druckkopfdaten", "Datos cabezal", "Printkopgegevens",
     "Dati testina", "Printhoveddata", "Dane g\263owicy"},
    /*  71 */
    {"Ribbon Settings", "R\351glages ruban", "Farbband-Einst.", "Ajustes cinta", "Lint instellingen",
     "Impost. nastro", "Farveb\345nd indst.", "Ustawienia ta\234my"},
    /*  72 */
    {"SET RIBBON SETTINGS", "REGLAGE DU RUBAN", "FARBBAND EINSTELLEN", "AJUSTAR LA CINTA", "LINT INSTELLEN",
     "IMPOSTA NASTRO", "INDSTIL FARVEB\305ND", "USTAW TA\214M\312"},
    /*  73 */
    {"length :", "longueur:", "L\344nge  :", "longitud:", "lengte :", "lunghezza:", "l\346ngde :",
     "d\263ugo\234\346:"},
    /*  74 */
    {"warning:", "alerte :", "Warnung:", "aviso  :", "waarsch.:", "avviso :", "advarsel:", "ostrze\277.:"},
    /*  75 */
    {"gap    :", "\351cart  :", "Abstand:", "espacio:", "tussenr.:", "spazio :", "mellemrum:", "odst\352p :"},
    /*  76 */
    {"SET TIME AND DATE", "REGLER HEURE ET DATE", "ZEIT UND DATUM EINST.", "AJUSTAR HORA Y FECHA",
     "TIJD EN DATUM INSTELLEN", "IMPOSTA ORA E DATA", "INDSTIL TID OG DATO", "USTAW CZAS I DAT\312"},
    /*  77 */ {"Contact", "Contact", "Kontakt", "Contacto", "Contact", "Contatto", "Kontakt", "Kontakt"},
    /*  78 */
    {"Counter:", "Compteur:", "Z\344hler:", "Contador:", "Teller:", "Contatore:", "T\346ller:", "Licznik:"},
    /*  79 */
    {"Supervisor", "Superviseur", "Supervisor", "Supervisor", "Supervisor", "Supervisore", "Supervisor",
     "Kierownik"},
    /*  80 */
    {"Activate a Passcode", "Activer un code", "Passcode aktivieren", "Activar una clave", "Code activeren",
     "Attiva un codice", "Aktiver en kode", "Aktywuj kod"},
    /*  81 */ {"Relays", "Relais", "Relais", "Rel\351s", "Relais", "Rel\350", "Rel\346er", "Przeka\237niki"},
    /*  82 */
    {"Delay", "D\351lai", "Verz\366gerung", "Retardo", "Vertraging", "Ritardo", "Forsinkelse",
     "Op\363\237nienie"},
    /*  83 */
    {"Printer Setup", "Config. imprimante", "Druckereinrichtung", "Config. impresora", "Printer instellen",
     "Config. stampante", "Printerops\346tning", "Konfig. drukarki"},
    /*  84 */
    {"Default Values", "Valeurs par d\351faut", "Standardwerte", "Valores por defecto", "Standaardwaarden",
     "Valori predefiniti", "Standardv\346rdier", "Warto\234ci domy\234lne"},
    /*  85 */ {"Rel.1:", "Rel.1:", "Rel.1:", "Rel.1:", "Rel.1:", "Rel.1:", "Rel.1:", "Prz.1:"},
    /*  86 */ {"Rel.2:", "Rel.2:", "Rel.2:", "Rel.2:", "Rel.2:", "Rel.2:", "Rel.2:", "Prz.2:"},
    /*  87 */ {"Rel.3:", "Rel.3:", "Rel.3:", "Rel.3:", "Rel.3:", "Rel.3:", "Rel.3:", "Prz.3:"},
    /*  88 */
    {"SET the RELAYS", "REGLER les RELAIS", "RELAIS einstellen", "AJUSTAR los REL\311S", "RELAIS instellen",
     "IMPOSTA i REL\310", "INDSTIL REL\306ER", "USTAW PRZEKA\217NIKI"},
    /*  89 */
    {"SUPERVISOR SETTINGS", "REGLAGES SUPERVISEUR", "SUPERVISOR-EINST.", "AJUSTES SUPERVISOR",
     "SUPERVISOR INSTELL.", "IMPOST. SUPERVISORE", "SUPERVISOR INDSTIL.", "USTAW. KIEROWNIKA"},
    /*  90 */ {"SERVICE", "SERVICE", "SERVICE", "SERVICIO", "SERVICE", "ASSISTENZA", "SERVICE", "SERWIS"},
    /*  91 */
    {"SET DAYLIGHT SAVING", "REGLER HEURE D'ETE", "SOMMERZEIT EINST.", "AJUSTAR HORA VERANO",
     "ZOMERTIJD INSTELLEN", "IMPOSTA ORA LEGALE", "INDSTIL SOMMERTID", "USTAW CZAS LETNI"},
    /*  92 */
    {"SET the DELAY values", "REGLER les DELAIS", "VERZ\326GERUNG einst.", "AJUSTAR RETARDOS",
     "VERTRAGING instellen", "IMPOSTA i RITARDI", "INDSTIL FORSINKELSE", "USTAW OP\323\217NIENIA"},
    /*  93 */
    {"Print delay:", "D\351lai impr.:", "Druckverz\366g.:", "Retardo impr.:", "Printvertr.:", "Ritardo st.:",
     "Printforsink.:", "Op\363\237n. druku:"},
    /*  94 */
    {"Inhib.delay:", "D\351lai inhib.:", "Sperrverz\366g.:", "Retardo inhib.:", "Blokk.vertr.:",
     "Ritardo inib.:", "Sp\346rreforsink.:", "Op\363\237n. blok.:"},
    /*  95 */
    {"PRINTER SETUP", "CONFIG. IMPRIMANTE", "DRUCKEREINRICHTUNG", "CONFIG. IMPRESORA", "PRINTER INSTELLEN",
     "CONFIG. STAMPANTE", "PRINTEROPS\306TNING", "KONFIG. DRUKARKI"},
    /*  96 */
    {"Increment Amount:", "Incr\351ment:", "Schrittweite:", "Incremento:", "Ophoging:", "Incremento:",
     "Tilv\346kst:", "Przyrost:"},
    /*  97 */ {"Cassette", "Cassette", "Kassette", "Casete", "Cassette", "Cassetta", "Kassette", "Kaseta"},
    /*  98 */ {"Image", "Image", "Bild", "Imagen", "Beeld", "Immagine", "Billede", "Obraz"},
    /*  99 */
    {"Pause printing", "Pause impression", "Druck pausieren", "Pausa impresi\363n", "Printen pauzeren",
     "Pausa stampa", "Pause udskrift", "Pauza druku"},
    /* 100 */
    {"SET PRINTER DATUMS", "REGLER REFERENCES", "DRUCKER-BEZUGSPUNKTE", "AJUSTAR REFERENCIAS",
     "REFERENTIES INSTELLEN", "IMPOSTA RIFERIMENTI", "INDSTIL REFERENCER", "USTAW PUNKTY ODN."},
    /* 101 */
    {"Print Height", "Hauteur impr.", "Druckh\366he", "Altura impresi\363n", "Printhoogte", "Altezza stampa",
     "Printh\370jde", "Wysoko\234\346 druku"},
    /* 102 */
    {"Daylight saving", "Heure d'\351t\351", "Sommerzeit", "Horario verano", "Zomertijd", "Ora legale",
     "Sommertid", "Czas letni"},
    /* 103 */ {"Network", "R\351seau", "Netzwerk", "Red", "Netwerk", "Rete", "Netv\346rk", "Sie\346"},
    /* 104 */ {"Encoder", "Codeur", "Drehgeber", "Codificador", "Encoder", "Encoder", "Encoder", "Enkoder"},
    /* 105 */
    {"Increment After:", "Incr\351ment apr\350s:", "Erh\366hen nach:", "Incrementar tras:", "Ophogen na:",
     "Incrementa dopo:", "T\346l op efter:", "Zwi\352ksz po:"},
    /* 106 */ {"Day 1", "Jour 1", "Tag 1", "D\355a 1", "Dag 1", "Giorno 1", "Dag 1", "Dzie\361 1"},
    /* 107 */ {"Day 2", "Jour 2", "Tag 2", "D\355a 2", "Dag 2", "Giorno 2", "Dag 2", "Dzie\361 2"},
    /* 108 */ {"1", "1", "1", "1", "1", "1", "1", "1"},
    /* 109 */
    {"SET the IMAGE VALUES", "REGLER l'IMAGE", "BILDWERTE einstellen", "AJUSTAR la IMAGEN",
     "BEELDWAARDEN instellen", "IMPOSTA l'IMMAGINE", "INDSTIL BILLEDET", "USTAW OBRAZ"},
    /* 110 */
    {"Max.position reached", "Position max. atteinte", "Max. Position erreicht",
     "Posici\363n m\341x. alcanzada", "Max. positie bereikt", "Posiz. max raggiunta",
     "Maks. position n\345et", "Osi\271gni\352to maks. poz."},
    /* 111 */
    {"Mirror:(Y/N)", "Miroir:(O/N)", "Spiegeln:(J/N)", "Espejo:(S/N)", "Spiegelen:(J/N)", "Specchio:(S/N)",
     "Spejl:(J/N)", "Lustro:(T/N)"},
    /* 112 */ {"Y", "O", "J", "S", "J", "S", "J", "T"},
    /* 113 */ {"N", "N", "N", "N", "N", "N", "N", "N"},
    /* 114 */
    {"CASSETTE Settings", "R\351glages CASSETTE", "KASSETTE einstellen", "Ajustes CASETE",
     "CASSETTE instellingen", "Impost. CASSETTA", "KASSETTE indstil.", "Ustawienia KASETY"},
    /* 115 */ {"Roller:", "Rouleau:", "Rolle:", "Rodillo:", "Rol:", "Rullo:", "Rulle:", "Wa\263ek:"},
    /* 116 */ {"Off", "Arr\352t", "Aus", "Apagado", "Uit", "Spento", "Fra", "Wy\263."},
    /* 117 */ {"On", "Marche", "Ein", "Encendido", "Aan", "Acceso", "Til", "W\263."},
    /* 118 */
    {"SET NETWORK VALUE", "REGLER LE RESEAU", "NETZWERK EINSTELLEN", "AJUSTAR LA RED", "NETWERK INSTELLEN",
     "IMPOSTA LA RETE", "INDSTIL NETV\306RK", "USTAW SIE\306"},
    /* 119 */ {"Network:", "R\351seau:", "Netzwerk:", "Red:", "Netwerk:", "Rete:", "Netv\346rk:", "Sie\346:"},
    /* 120 */
    {"00-99(00=no Network)", "00-99(00=sans r\351seau)", "00-99(00=kein Netz)", "00-99(00=sin red)",
     "00-99(00=geen netwerk)", "00-99(00=senza rete)", "00-99(00=intet net)", "00-99(00=bez sieci)"},
    /* 121 */
    {"ENCODER Settings", "R\351glages CODEUR", "DREHGEBER einst.", "Ajustes CODIFICADOR",
     "ENCODER instellingen", "Impost. ENCODER", "ENCODER indstil.", "Ustawienia ENKODERA"},
    /* 122 */
    {"Home Off.:", "D\351cal. orig.:", "Nullp.vers.:", "Desf. origen:", "Nulp. offset:", "Offset orig.:",
     "Nulp.forsk.:", "Przes. bazy:"},
    /* 123 */
    {"Reverse foil:", "Film invers\351:", "Folie r\374ckw.:", "Cinta inversa:", "Folie terug:",
     "Nastro inverso:", "Folie retur:", "Folia wstecz:"},
    /* 124 */
    {"PRINT HEAD INFO.", "INFO. TETE", "DRUCKKOPF-INFO", "INFO. CABEZAL", "PRINTKOP INFO", "INFO TESTINA",
     "PRINTHOVED INFO", "INFO G\243OWICY"},
    /* 125 */
    {"Resistance", "R\351sistance", "Widerstand", "Resistencia", "Weerstand", "Resistenza", "Modstand",
     "Rezystancja"},
    /* 126 */
    {"P.distance", "Dist. impr.", "Druckabst.", "Dist. impr.", "Printafst.", "Dist. stampa", "Printafst.",
     "Odl. druku"},
    /* 127 */
    {"Serial No", "N\260 s\351rie", "Serien-Nr.", "N\260 serie", "Serienr.", "N. serie", "Serienr.",
     "Nr seryjny"},
    /* 128 */
    {"Fac.dat.", "Date fab.", "Herst.dat.", "Fecha fab.", "Fabr.dat.", "Data fabbr.", "Fabr.dato",
     "Data prod."},
    /* 129 */
    {"1st Dat.", "1\350re date", "1. Datum", "1\252 fecha", "1e datum", "1\252 data", "1. dato", "1. data"},
    /* 130 */
    {"Print Angle", "Angle impr.", "Druckwinkel", "\301ngulo impr.", "Printhoek", "Angolo stampa",
     "Printvinkel", "K\271t druku"},
    /* 131 */
    {"Insert SPECIAL CHAR.", "Ins\351rer CAR. SPECIAL", "SONDERZEICHEN einf.", "Insertar CAR. ESPECIAL",
     "SPECIAAL TEKEN invoegen", "Inserisci CAR. SPECIALE", "Inds\346t SPECIALTEGN", "Wstaw ZNAK SPECJALNY"},
    /* 132 */
    {"German Page", "Page allemande", "Deutsche Seite", "P\341gina alemana", "Duitse pagina",
     "Pagina tedesca", "Tysk side", "Strona niemiecka"},
    /* 133 */
    {"French Page", "Page fran\347aise", "Franz\366sische Seite", "P\341gina francesa", "Franse pagina",
     "Pagina francese", "Fransk side", "Strona francuska"},
    /* 134 */
    {"Punctuation", "Ponctuation", "Satzzeichen", "Puntuaci\363n", "Leestekens", "Punteggiatura",
     "Tegns\346tning", "Interpunkcja"},
    /* 135 */
    {"INSERT a CHARACTER", "INSERER un CARACTERE", "ZEICHEN einf\374gen", "INSERTAR un CAR\301CTER",
     "TEKEN invoegen", "INSERISCI un CARATTERE", "INDS\306T et TEGN", "WSTAW ZNAK"},
    /* 136 */
    {"Stop Mach.", "Arr\352t mach.", "Masch. Stopp", "Parar m\341q.", "Stop mach.", "Arresto macch.",
     "Stop mask.", "Stop masz."},
    /* 137 */
    {"Sequence", "S\351quence", "Sequenz", "Secuencia", "Volgorde", "Sequenza", "Sekvens", "Sekwencja"},
    /* 138 */ {"Ready ", "Pr\352te ", "Bereit ", "Lista ", "Gereed ", "Pronta ", "Klar ", "Gotowa "},
    /* 139 */
    {"Start Mach.", "D\351part mach.", "Masch. Start", "Arrancar m\341q.", "Start mach.", "Avvio macch.",
     "Start mask.", "Start masz."},
    /* 140 */
    {"Low Foil", "Film bas", "Folie niedrig", "Cinta baja", "Folie laag", "Nastro basso", "Folie lav",
     "Ma\263o folii"},
    /* 141 */ {"Ready", "Pr\352te", "Bereit", "Lista", "Gereed", "Pronta", "Klar", "Gotowa"},
    /* 142 */ {"Fault", "D\351faut", "St\366rung", "Fallo", "Storing", "Guasto", "Fejl", "Usterka"},
    /* 143 */
    {"Fault & Rdy", "D\351faut & pr\352te", "St\366rung & bereit", "Fallo y lista", "Storing & gereed",
     "Guasto e pronta", "Fejl & klar", "Usterka i got."},
    /* 144 */
    {"Start no:", "N\260 d\351part:", "Startnr.:", "N\260 inicial:", "Startnr.:", "N. iniziale:", "Startnr.:",
     "Nr start.:"},
    /* 145 */
    {"SET DEFAULT VALUES", "VALEURS PAR DEFAUT", "STANDARDWERTE EINST.", "VALORES POR DEFECTO",
     "STANDAARDWAARDEN", "VALORI PREDEFINITI", "STANDARDV\306RDIER", "WARTO\214CI DOMY\214LNE"},
    /* 146 */
    {"Offset", "D\351calage", "Versatz", "Desfase", "Offset", "Offset", "Forskydning", "Przesuni\352cie"},
    /* 147 */
    {"Other Parameters", "Autres param\350tres", "Andere Parameter", "Otros par\341metros",
     "Andere parameters", "Altri parametri", "Andre parametre", "Inne parametry"},
    /* 148 */ {"Date", "Date", "Datum", "Fecha", "Datum", "Data", "Dato", "Data"},
    /* 149 */
    {"SET DEFAULT OFFSET", "DECALAGE PAR DEFAUT", "STANDARDVERSATZ", "DESFASE POR DEFECTO",
     "STANDAARD OFFSET", "OFFSET PREDEFINITO", "STANDARDFORSKYDNING", "DOMY\214LNE PRZESUNI\312CIE"},
    /* 150 */
    {"Print Off.:", "D\351cal. impr.:", "Druckvers.:", "Desf. impr.:", "Printoffset:", "Offset st.:",
     "Printforsk.:", "Przes. druku:"},
    /* 151 */
    {"SET DEFAULT BURN", "CHAUFFE PAR DEFAUT", "STANDARD-BRENNWERT", "QUEMADO POR DEFECTO",
     "STANDAARD BRANDEN", "BRUCIATURA PREDEF.", "STANDARDBR\306NDING", "DOMY\214LNE WYPALANIE"},
    /* 152 */
    {"DEFAULT PARAMETERS", "PARAMETRES DEFAUT", "STANDARDPARAMETER", "PAR\301METROS DEFECTO",
     "STANDAARDPARAMETERS", "PARAMETRI PREDEF.", "STANDARDPARAMETRE", "PARAMETRY DOMY\214LNE"},
    /* 153 */ {"Pressure:", "Pression:", "Druck:", "Presi\363n:", "Druk:", "Pressione:", "Tryk:", "Nacisk:"},
    /* 154 */
    {"Display", "Affichage", "Anzeige", "Pantalla", "Display", "Display", "Display", "Wy\234wietlacz"},
    /* 155 */
    {"Change a Passcode", "Modifier un code", "Passcode \344ndern", "Cambiar una clave", "Code wijzigen",
     "Cambia un codice", "Skift en kode", "Zmie\361 kod"},
    /* 156 */
    {"QUANTITY/ROTATION", "QUANTITE/ROTATION", "MENGE/ROTATION", "CANTIDAD/ROTACI\323N", "AANTAL/ROTATIE",
     "QUANTITA'/ROTAZIONE", "ANTAL/ROTATION", "ILO\214\306/ROTACJA"},
    /* 157 */
    {"Quantity:", "Quantit\351:", "Menge:", "Cantidad:", "Aantal:", "Quantit\340:", "Antal:", "Ilo\234\346:"},
    /* 158 */
    {"Leading zeros:", "Z\351ros de t\352te:", "F\374hrende Nullen:", "Ceros a la izq.:", "Voorloopnullen:",
     "Zeri iniziali:", "Foranstillede 0:", "Zera wiod\271ce:"},
    /* 159 */
    {"Press ENTER for NEXT", "ENTER pour SUIVANT", "ENTER f\374r WEITER", "ENTER para SIGUIENTE",
     "ENTER voor VOLGENDE", "ENTER per SUCCESSIVO", "ENTER for N\306STE", "ENTER - DALEJ"},
    /* 160 */
    {"DD/MM/YY", "JJ/MM/AA", "TT/MM/JJ", "DD/MM/AA", "DD/MM/JJ", "GG/MM/AA", "DD/MM/\305\305", "DD/MM/RR"},
    /* 161 */
    {"MM/DD/YY", "MM/JJ/AA", "MM/TT/JJ", "MM/DD/AA", "MM/DD/JJ", "MM/GG/AA", "MM/DD/\305\305", "MM/DD/RR"},
    /* 162 */
    {"YY/MM/DD", "AA/MM/JJ", "JJ/MM/TT", "AA/MM/DD", "JJ/MM/DD", "AA/MM/GG", "\305\305/MM/DD", "RR/MM/DD"},
    /* 163 */
    {"HH:MM:SS", "HH:MM:SS", "HH:MM:SS", "HH:MM:SS", "UU:MM:SS", "HH:MM:SS", "TT:MM:SS", "GG:MM:SS"},
    /* 164 */ {"DD/MM", "JJ/MM", "TT/MM", "DD/MM", "DD/MM", "GG/MM", "DD/MM", "DD/MM"},
    /* 165 */ {"/", "/", "/", "/", "/", "/", "/", "/"},
    /* 166 */ {"", "", "", "", "", "", "", ""},
    /* 167 */ {"", "", "", "", "", "", "", ""},
    /* 168 */ {"", "", "", "", "", "", "", ""},
    /* 169 */ {"", "", "", "", "", "", "", ""},
    /* 170 */
    {"Save As ...", "Enregistrer sous ...", "Speichern unter ...", "Guardar como ...", "Opslaan als ...",
     "Salva come ...", "Gem som ...", "Zapisz jako ..."},
    /* 171 */
    {"Save format as ...", "Enreg. format sous ...", "Format speichern als ...", "Guardar formato como ...",
     "Formaat opslaan als ...", "Salva formato come ...", "Gem format som ...", "Zapisz format jako ..."},
    /* 172 */
    {"The File \r\nalready exists", "Le fichier \r\nexiste d\351j\340", "Die Datei \r\nexistiert bereits",
     "El archivo \r\nya existe", "Het bestand \r\nbestaat al", "Il file \r\nesiste gi\340",
     "Filen \r\nfindes allerede", "Plik \r\nju\277 istnieje"},
    /* 173 */ {"Other...", "Autre...", "Andere...", "Otro...", "Ander...", "Altro...", "Andet...", "Inne..."},
    /* 174 */
    {"Test Print", "Impression test", "Testdruck", "Impresi\363n prueba", "Testprint", "Stampa di prova",
     "Testudskrift", "Wydruk testowy"},
    /* 175 */
    {"TEST PRINT", "IMPRESSION TEST", "TESTDRUCK", "IMPRESI\323N PRUEBA", "TESTPRINT", "STAMPA DI PROVA",
     "TESTUDSKRIFT", "WYDRUK TESTOWY"},
    /* 176 */
    {"Press ENTER to PRINT", "ENTER pour IMPRIMER", "ENTER zum DRUCKEN", "ENTER para IMPRIMIR",
     "ENTER om te PRINTEN", "ENTER per STAMPARE", "ENTER for at UDSKRIVE", "ENTER aby DRUKOWA\306"},
    /* 177 */
    {"Passcodes", "Codes d'acc\350s", "Passcodes", "Claves", "Toegangscodes", "Codici", "Adgangskoder",
     "Kody dost\352pu"},
    /* 178 */
    {"SETTINGS PASSWORDS", "MOTS DE PASSE REGLAGES", "PASSW\326RTER EINST.", "CONTRASE\321AS AJUSTES",
     "WACHTWOORDEN INSTELL.", "PASSWORD IMPOSTAZIONI", "ADGANGSKODER INDSTIL.", "HAS\243A USTAWIE\321"},
    /* 179 */
    {"Level number:", "N\260 de niveau:", "Ebenennummer:", "N\260 de nivel:", "Niveaunummer:",
     "Numero livello:", "Niveaunummer:", "Numer poziomu:"},
    /* 180 */
    {"Move X/Y Position", "D\351placer pos. X/Y", "Position X/Y verschieben", "Mover posici\363n X/Y",
     "Positie X/Y verplaatsen", "Sposta posizione X/Y", "Flyt X/Y-position", "Przesu\361 poz. X/Y"},
    /* 181 */
    {"Move X Pos.", "D\351pl. pos. X", "Pos. X versch.", "Mover pos. X", "Verpl. pos. X", "Sposta pos. X",
     "Flyt pos. X", "Przesu\361 poz. X"},
    /* 182 */
    {"Move Y Pos.", "D\351pl. pos. Y", "Pos. Y versch.", "Mover pos. Y", "Verpl. pos. Y", "Sposta pos. Y",
     "Flyt pos. Y", "Przesu\361 poz. Y"},
    /* 183 */ {"Texts", "Textes", "Texte", "Textos", "Teksten", "Testi", "Tekster", "Teksty"},
    /* 184 */
    {"Counters", "Compteurs", "Z\344hler", "Contadores", "Tellers", "Contatori", "T\346llere", "Liczniki"},
    /* 185 */
    {"(on line)", "(en ligne)", "(on line)", "(listo)", "(on line)", "(in linea)", "(Aktiveret)", "(gotowa)"},
    /* 186 */
    {"Burn Values", "Valeurs chauffe", "Brennwerte", "Valores quemado", "Brandwaarden", "Valori bruciatura",
     "Br\346ndv\346rdier", "Wart. wypalania"},
    /* 187 */
    {"Unlock the system", "D\351verrouiller", "System entsperren", "Desbloquear sistema",
     "Systeem ontgrendelen", "Sblocca il sistema", "L\345s systemet op", "Odblokuj system"},
    /* 188 */
    {"UNLOCK THE SYSTEM", "DEVERROUILLER", "SYSTEM ENTSPERREN", "DESBLOQUEAR SISTEMA", "SYSTEEM ONTGRENDELEN",
     "SBLOCCA IL SISTEMA", "L\305S SYSTEMET OP", "ODBLOKUJ SYSTEM"},
    /* 189 */
    {"100ms pulse", "Impulsion 100ms", "100ms Impuls", "Pulso 100ms", "100ms puls", "Impulso 100ms",
     "100ms puls", "Impuls 100ms"},
    /* 190 */
    {"Crossweb settings", "R\351glages transversal", "Quer-Einstellungen", "Ajustes transversal",
     "Dwarsinstellingen", "Impost. trasversale", "Tv\346rindstillinger", "Ustaw. poprzeczne"},
    /* 191 */
    {"CROSSWEB SETTINGS", "REGLAGES TRANSVERSAL", "QUER-EINSTELLUNGEN", "AJUSTES TRANSVERSAL",
     "DWARSINSTELLINGEN", "IMPOST. TRASVERSALE", "TV\306RINDSTILLINGER", "USTAW. POPRZECZNE"},
    /* 192 */
    {"Qty (1-1000)", "Qt\351 (1-1000)", "Menge (1-1000)", "Cant. (1-1000)", "Aantal (1-1000)",
     "Qt\340 (1-1000)", "Antal (1-1000)", "Ilo\234\346 (1-1000)"},
    /* 193 */
    {"Distance:", "Distance:", "Abstand:", "Distancia:", "Afstand:", "Distanza:", "Afstand:",
     "Odleg\263o\234\346:"},
    /* 194 */
    {"Automatic:", "Automatique:", "Automatisch:", "Autom\341tico:", "Automatisch:", "Automatico:",
     "Automatisk:", "Automatycznie:"},
    /* 195 */
    {"QUILLMATIC", "QUILLMATIC", "QUILLMATIC", "QUILLMATIC", "QUILLMATIC", "QUILLMATIC", "QUILLMATIC",
     "QUILLMATIC"},
}};

}  // namespace

// Returns the raw bytes of one entry in the code page of its column, with no conversion. The view
// points into string literals, so it stays valid for the whole program and is followed by a
// terminating zero byte in memory. Two-line entries, such as index 58, hold "\r\n" between their
// lines. Index 38 holds a printf directive, "%2.2d", that the caller must fill with the upper
// bound; for example, 5 gives "0-05 Range" in the English column.
std::string_view frontPanelText(int index, FrontPanelLanguage language) {
  // Only the index is checked here. A negative or too-large index gives an empty view, the same
  // result as the rows that hold empty strings (6 to 9 and 166 to 169), so an empty result alone
  // does not tell a caller which case occurred.
  if (index < 0 || index >= kFrontPanelEntryCount) return {};
  // The language's enumerator value is used directly as the column number. The enumerators must
  // therefore keep the column order English, French, German, Spanish, Dutch, Italian, Danish,
  // Polish, or every call would return another language's text.
  return kRows[static_cast<std::size_t>(index)][static_cast<std::size_t>(language)];
}

}  // namespace ziva::text
