// The string table. Each entry carries its id so that a text can never slip
// to a neighbour's place: the build checks that the ids run 0..192 in order.
#include "logger/StringTable.h"

#include <utility>

#include <cstddef>

namespace stringtable {

namespace {

struct Entry {
    int id;
    std::string_view text;
};

// clang-format off
constexpr Entry kEnglishEntries[] = {
    {0, "Yes"},
    {1, "No"},
    {2, "Cancel"},
    {3, "OK"},
    {4, "Fast"},
    {5, "Logarithmic"},
    {6, "sec"},
    {7, "Pulse Channel"},
    {8, "Alarm"},
    {9, "Firmware Version"},
    {10, "Logger Firmware Version"},
    {11, "Connect"},
    {12, "Disconnect"},
    {13, "Connected"},
    {14, "Disconnected"},
    {15, "Logging"},
    {16, "Not Logging"},
    {17, "Waiting for Alarm 1"},
    {18, "Stopped by Alarm 2"},
    {19, "Logging Until Alarm 2"},
    {20, "Comm Status"},
    {21, "Logger Name"},
    {22, "Logger Time"},
    {23, "Interval"},
    {24, "Warmup"},
    {25, "Records"},
    {26, "Logging State"},
    {27, "Get Sample"},
    {28, "Get History"},
    {29, "Clear History"},
    {30, "Sync Time"},
    {31, "Setup"},
    {32, "Sample Continuously"},
    {33, "Direct"},
    {34, "Modem"},
    {35, "Port"},
    {36, "Baud Rate"},
    {37, "Phone Number"},
    {38, "Use optional Modem Initialization Command File:"},
    {39, "About Tavimo Water"},
    {40, "Modem Connection"},
    {41, "Get History Data"},
    {42, "Okay"},
    {43, "Stop"},
    {44, "Error During Retrieval.  Received "},
    {45, " records of "},
    {46, " records."},
    {47, "Retrieve Cancelled by User.  Received "},
    {48, " records of "},
    {49, " records."},
    {50, "Upload complete: "},
    {51, " records uploaded."},
    {52, "History buffer full: upload terminated."},
    {53, "retries"},
    {54, "History File Options"},
    {55, "Close"},
    {56, "Date/Time Format"},
    {57, "Date and Time are in separate columns in CSV output files."},
    {58, "Date and Time are combined into a single column in CSV output files."},
    {59, "Historical Data Viewer"},
    {60, "Options"},
    {61, "&Pack"},
    {62, "&Save to File"},
    {63, "Records Retrieved"},
    {64, "Save To File"},
    {65, "Date"},
    {66, "Time"},
    {67, "Comma Separated Value Files"},
    {68, "Formatting Data"},
    {69, "Please wait while data is being formatted"},
    {70, "second"},
    {71, "seconds"},
    {72, "minute"},
    {73, "minutes"},
    {74, "hour"},
    {75, "hours"},
    {76, "day"},
    {77, "days"},
    {78, "Tavimo Logger Setup"},
    {79, "Program Settings"},
    {80, "Back to Main Window"},
    {81, "Calibrate"},
    {82, "Analog Channels"},
    {83, "Digital Channels"},
    {84, "General"},
    {85, "Enable"},
    {86, "Units"},
    {87, "High - Engr. Units"},
    {88, "Low - Engr. Units"},
    {89, "High - Raw Value"},
    {90, "Low - Raw Value"},
    {91, "Display High Value"},
    {92, "Display Low Value"},
    {93, "Decimal Places"},
    {94, "mA"},
    {95, "Volts"},
    {96, "mV"},
    {97, "Temp F"},
    {98, "Temp C"},
    {99, "degrees"},
    {100, "Inches"},
    {101, "Feet"},
    {102, "cm"},
    {103, "Meters"},
    {104, "NTU"},
    {105, "hPa"},
    {106, "mbar"},
    {107, "ppm"},
    {108, "mg/L"},
    {109, "%Sat"},
    {110, "uS"},
    {111, "uS/cm"},
    {112, "mS/cm"},
    {113, "PSS"},
    {114, "MPH"},
    {115, "KPH"},
    {116, "Pulses"},
    {117, "Cubic Ft"},
    {118, "Liters"},
    {119, "Gallons"},
    {120, "Kgal"},
    {121, "Sensor Name or Units"},
    {122, "Value for Single Pulse"},
    {123, "Name"},
    {124, "Sensor Warmup Time"},
    {125, "Auto Baud Rate"},
    {126, "Fixed"},
    {127, "Wrap records at end of storage"},
    {128, "Enable Sample-On-Demand"},
    {129, "Use Alarm 1 To Specify Sample Start Time"},
    {130, "Use Alarm 2 To Specify Sampling Stop Time"},
    {131, "Alarm 1 Time (hh:mm:ss)"},
    {132, "Alarm 2 Time (hh:mm:ss)"},
    {133, "raw units"},
    {134, "Sample periodically every"},
    {135, "Fast sampling mode (10 times per second)"},
    {136, "Logarithmic sampling"},
    {137, "Log only if channel 1 change exceeds +/-"},
    {138, "Data Has Changed"},
    {139, "Load Setup File"},
    {140, "Save Setup File"},
    {141, "< Back"},
    {142, "Next >"},
    {143, "Finish"},
    {144, "Calibrate Channel"},
    {145, "Enter the highest value in engineering units:"},
    {146, "Enter the lowest value in engineering units:"},
    {147, "Press Next when the value is settled:"},
    {148, "Connect Error"},
    {149, "Modem Connect"},
    {150, "Modem Initialize"},
    {151, "Select Modem Command File"},
    {152, "Modem Command File"},
    {153, "no sample"},
    {154, "Format Error"},
    {155, "Setup Files"},
    {156, "Bad Number"},
    {157, "Do you want to set the logger time to equal the system time?"},
    {158, "Are you sure you want to erase the history buffer?"},
    {159, "This operation will remove each record from the displayed data that has identical\r\n"
          "measurements compared with the previous record. \r\n"
          "\r\n"
          "Note that this will not change the history data in the logger.\r\n"
          "\r\n"
          "Select YES to proceed."},
    {160, "The settings information has changed without being saved to a file.\r\n"
          "Do you want to save it now?"},
    {161, "The settings information has changed without being programmed to the logger.\r\n"
          "If you exit now, the settings information will be restored from the current contents of the logger.\r\n"
          "Do you want to program the logger now?"},
    {162, "Error: programming not completed successfully."},
    {163, "This action will reset all setup values to defaults, but will not program the\r\n"
          "values into the logger until the Program button is clicked. Do you want to proceed?"},
    {164, "Are you sure you want to program settings into logger memory?"},
    {165, "Warning: the flash memory has not been programmed.\r\n"
          "You need to initialize the flash memory before proceeding.\r\n"
          "This may take up to 45 seconds."},
    {166, "Initialization Error: unable to correctly initialize the flash memory."},
    {167, "No history in memory!"},
    {168, "Error: upload not successful!"},
    {169, "Error opening port.  If this port exists, it \r\n"
          "may be in use by another application."},
    {170, "Error: unable to establish communication with logger."},
    {171, "Error: no phone number specified"},
    {172, "Unable to communicate with a modem on this port at selected rate."},
    {173, "Error: cannot open modem command file"},
    {174, "Alarm hour must be between 1 and 12"},
    {175, "Alarm hour must be between 0 and 23"},
    {176, "Alarm minute must be between 0 and 59"},
    {177, "Alarm second must be between 0 and 59"},
    {178, "Error: sample interval must be between 1 and 65535."},
    {179, "Error: exception level must be between 0 and 65535."},
    {180, "Error: programming not completed successfully."},
    {181, "Error: unable to complete operation. Check that setup data is valid and connection is working."},
    {182, "Error: file was not loaded correctly."},
    {183, "Error: file was not saved correctly."},
    {184, "The setup file already exists, do you want to overwrite it?"},
    {185, "Value must be an integer between 0 and 65535!"},
    {186, "Value must be a floating point number in the range -999999 to 999999!"},
    {187, "Synchronize Time"},
    {188, "Clear History"},
    {189, "Pack History Data"},
    {190, "Initialize to Default Values"},
    {191, "Initialization Required"},
    {192, "Initialization Error"},
};

// German. Window labels use the words of the German menus and messages
// ("Speicherdaten" for the logger's history, "Datensätze" for records,
// "Setupdatei", "Modem-Befehlsdatei"). Ids 162 and 67 stay English, and so do
// the words that are alike in both languages.
constexpr Entry kGermanEntries[] = {
    {0, "Ja"},
    {1, "Nein"},
    {2, "Abbrechen"},
    {3, "OK"},
    {4, "Schnell"},
    {5, "Logarithmisch"},
    {6, "s"},
    {7, "Impulskanal"},
    {8, "Alarm"},
    {9, "Firmware-Version"},
    {10, "Logger-Firmware-Version"},
    {11, "Verbinden"},
    {12, "Trennen"},
    {13, "Verbunden"},
    {14, "Nicht verbunden"},
    {15, "Aufzeichnung"},
    {16, "Aufzeichnung nicht aktiv"},
    {17, "Warten auf Alarm 1"},
    {18, "Beendet durch Alarm 2"},
    {19, "Aufzeichnen bis Alarm 2"},
    {20, "Verbindungsstatus"},
    {21, "Loggername"},
    {22, "Loggerzeit"},
    {23, "Intervall"},
    {24, "Aufwärmzeit"},
    {25, "Datensätze"},
    {26, "Aufzeichnungsstatus"},
    {27, "Einzelmessung"},
    {28, "Speicherdaten abrufen"},
    {29, "Speicherdaten löschen"},
    {30, "Zeit synchronisieren"},
    {31, "Setup"},
    {32, "Kontinuierlich\r\nmessen"},
    {33, "Direkt"},
    {34, "Modem"},
    {35, "Port"},
    {36, "Baudrate"},
    {37, "Rufnummer"},
    {38, "Optionale Modem-Befehlsdatei zur Initialisierung verwenden:"},
    {39, "Über Tavimo Water"},
    {40, "Modemverbindung"},
    {41, "Speicherdaten abrufen"},
    {42, "OK"},
    {43, "Stop"},
    // A failed retrieval, not a cancel by the operator: its own text.
    {44, "Fehler bei der Abfrage. "},
    {45, " von "},
    {46, " Datensätzen erhalten."},
    {47, "Abfrage durch Anwender abgebrochen. "},
    {48, " von "},
    {49, " Datensätzen erhalten."},
    {50, "Upload vollständig: "},
    {51, " Datensätze hochgeladen"},
    {52, "Speicherdatenpuffer voll: Upload beendet."},
    {53, "Wiederholversuche"},
    {54, "Optionen für Speicherdaten-Dateien"},
    {55, "Schließen"},
    {56, "Datums-/Zeitformat"},
    {57, "Datum und Zeit stehen in CSV-Ausgabedateien in getrennten Spalten."},
    {58, "Datum und Zeit stehen in CSV-Ausgabedateien zusammen in einer Spalte."},
    {59, "Anzeige der Speicherdaten"},
    {60, "Optionen"},
    {61, "Packen"},
    {62, "In Datei speichern"},
    {63, "Abgerufene Datensätze"},
    {64, "In Datei speichern"},
    {65, "Datum"},
    {66, "Zeit"},
    {67, "Comma Separated Value Files"},
    {68, "Daten werden formatiert"},
    {69, "Bitte warten, die Daten werden formatiert"},
    {70, "Sekunde"},
    {71, "Sekunden"},
    {72, "Minute"},
    {73, "Minuten"},
    {74, "Stunde"},
    {75, "Stunden"},
    {76, "Tag"},
    {77, "Tage"},
    {78, "Tavimo Logger Setup"},
    {79, "Logger programmieren"},
    {80, "Zurück zum Hauptfenster"},
    {81, "Kalibrieren"},
    {82, "Analogkanäle"},
    {83, "Digitalkanäle"},
    {84, "Allgemein"},
    {85, "Aktivieren"},
    {86, "Einheiten"},
    {87, "Oberer Wert - techn. Einheiten"},
    {88, "Unterer Wert - techn. Einheiten"},
    {89, "Oberer Wert - Rohwert"},
    {90, "Unterer Wert - Rohwert"},
    {91, "Anzeige oberer Wert"},
    {92, "Anzeige unterer Wert"},
    {93, "Dezimalstellen"},
    {94, "mA"},
    {95, "Volt"},
    {96, "mV"},
    {97, "Temp.°F"},
    {98, "Temp.°C"},
    {99, "Grad"},
    {100, "Zoll"},
    {101, "Fuß"},
    {102, "cm"},
    {103, "Meter"},
    {104, "NTU"},
    {105, "hPa"},
    {106, "mbar"},
    {107, "ppm"},
    {108, "mg/L"},
    {109, "%Sat"},
    {110, "uS"},
    {111, "uS/cm"},
    {112, "mS/cm"},
    {113, "PSS"},
    {114, "mph"},
    {115, "km/h"},
    {116, "Impulse"},
    {117, "Kubikfuß"},
    {118, "Liter"},
    {119, "Gallonen"},
    {120, "Kgal"},
    {121, "Sensorname oder Einheit"},
    {122, "Wert pro Impuls"},
    {123, "Name"},
    {124, "Aufwärmzeit des Sensors"},
    {125, "Automatische Baudrate"},
    {126, "Fest"},
    {127, "Am Speicherende älteste Datensätze überschreiben"},
    {128, "Messung auf Anforderung aktivieren"},
    {129, "Startzeit der Aufzeichnung durch Alarm 1 festlegen"},
    {130, "Endzeit der Aufzeichnung durch Alarm 2 festlegen"},
    {131, "Zeit Alarm 1 (hh:mm:ss)"},
    {132, "Zeit Alarm 2 (hh:mm:ss)"},
    {133, "Rohwerteinheiten"},
    {134, "Periodisch messen alle"},
    {135, "Schnelle Messung (10 Mal pro Sekunde)"},
    {136, "Logarithmische Messung"},
    {137, "Nur aufzeichnen, wenn Änderung von Kanal 1 größer als +/-"},
    {138, "Daten wurden geändert"},
    {139, "Setupdatei laden"},
    {140, "Setupdatei speichern"},
    {141, "< Zurück"},
    {142, "Weiter >"},
    {143, "Fertigstellen"},
    {144, "Kanal kalibrieren"},
    {145, "Geben Sie den höchsten Wert in technischen Einheiten ein:"},
    {146, "Geben Sie den niedrigsten Wert in technischen Einheiten ein:"},
    {147, "Klicken Sie auf Weiter, sobald der Wert stabil ist:"},
    {148, "Verbindungsfehler"},
    {149, "Modemverbindung"},
    {150, "Modeminitialisierung"},
    {151, "Modem-Befehlsdatei auswählen"},
    {152, "Modem-Befehlsdatei"},
    {153, "Keine Probe"},
    {154, "Formatfehler"},
    {155, "Setupdateien"},
    {156, "Ungültige Zahl"},
    {157, "Wollen Sie die Loggerzeit an die Systemzeit angleichen?"},
    {158, "Sind Sie sicher, dass Sie die Speicherdaten löschen wollen?"},
    {159, "Dieser Schritt entfernt alle Datensätze, deren Messwerte mit denen des\r\n"
          "vorausgegangenen Datensatzes identisch sind.\r\n"
          "\r\n"
          "Speicherdaten im Logger bleiben unverändert.\r\n"
          "\r\n"
          "Klicken Sie Ja um fortzufahren."},
    {160, "Die Information hat sich geändert, ohne dass sie gespeichert wurde.\r\n"
          "Wollen Sie sie jetzt speichern?"},
    {161, "Die Einstellungswerte haben sich geändert, ohne dass der Logger programmiert wurde.\r\n"
          "Wenn Sie jetzt beenden, werden die Einstellungswerte aus dem Speicher des Loggers wiederhergestellt.\r\n"
          "Wollen Sie den Logger jetzt programmieren?"},
    {162, "Error: programming not completed successfully."},
    {163, "Diese Aktion setzt alle Einstellungen auf die Werkseinstellungen zurück, lädt sie\r\n"
          "aber erst beim Drücken der Programmierschaltfläche in den Logger.\r\n"
          "Wollen Sie fortfahren?"},
    {164, "Sind Sie sicher, dass Sie den Logger programmieren wollen?"},
    {165, "Warnung: Der Flash-Speicher wurde nicht programmiert.\r\n"
          "Sie müssen den Flash-Speicher initialisieren, um fortzufahren.\r\n"
          "Dies kann bis zu 45 Sekunden dauern."},
    {166, "Initialisierungsfehler: Flash-Speicher kann nicht initialisiert werden."},
    {167, "Keine Daten im Speicher!"},
    {168, "Fehler: Upload fehlgeschlagen!"},
    {169, "Fehler beim Öffnen des Ports: Port möglicherweise von anderer Anwendung belegt."},
    {170, "Fehler: Kommunikation mit Logger kann nicht aufgebaut werden"},
    {171, "Fehler: Keine Rufnummer angegeben"},
    {172, "Kommunikation mit Modem über diesem Port mit der gewählten Geschwindigkeit nicht möglich."},
    {173, "Fehler: Modem-Befehlsdatei kann nicht geöffnet werden."},
    {174, "Stundeneinstellung für Alarm muss zwichen 1 und 12 betragen"},
    {175, "Stundeneinstellung für Alarm muss zwichen 0 und 23 betragen"},
    {176, "Minuteneinstellung für Alarm muss zwischen 0 und 59 betragen"},
    {177, "Sekundeneinstellung für Alarm muss zwischen 0 und 59 betragen"},
    {178, "Fehler: Aufzeichnungsintervall muss zwischen 1 und 65535 betragen."},
    {179, "Fehler: Wert muss eine Integer-Zahl zwischen 0 und 65535 sein."},
    {180, "Fehler: Programmierung nicht erfolgreich beendet."},
    {181, "Fehler: Vorgang kann nicht abgeschlossen werden. Prüfen Sie, dass die Einstelldaten gültig sind und die Verbindung funktioniert."},
    {182, "Fehler: File wurde nicht korrekt geladen."},
    {183, "Fehler: Datei wurde nicht korrekt gespeichert."},
    {184, "Die Setupdatei existiert bereits. Wollen Sie sie überschreiben?"},
    {185, "Wert muss eine Integer-Zahl zwischen 0 und 65535 sein!"},
    {186, "Wert muss eine Fließkomma-Zahl zwischen -999999 und +999999 sein!"},
    {187, "Zeit synchronisieren"},
    {188, "Speicherdaten löschen"},
    {189, "Packen"},
    {190, "Auf Werkseinstellungen zurücksetzen"},
    {191, "Initialisierung erforderlich"},
    {192, "Initialisierungsfehler"},
};
// clang-format on

template <std::size_t N>
constexpr bool IdsRunInOrder(const Entry (&entries)[N]) {
    if (N != static_cast<std::size_t>(kCount)) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (entries[i].id != static_cast<int>(i) || entries[i].text.empty()) return false;
    }
    return true;
}
static_assert(IdsRunInOrder(kEnglishEntries), "English table: ids 0..192, in order, each with a text");
static_assert(IdsRunInOrder(kGermanEntries), "German table: ids 0..192, in order, each with a text");

template <std::size_t N>
constexpr std::array<std::string_view, kCount> Texts(const Entry (&entries)[N]) {
    std::array<std::string_view, kCount> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = entries[i].text;
    return out;
}

} // namespace

// Constant data, filled at compile time: no start-up order to worry about.
constexpr std::array<std::string_view, kCount> kEnglish = Texts(kEnglishEntries);
constexpr std::array<std::string_view, kCount> kGerman = Texts(kGermanEntries);
constexpr std::string_view kSecondEnglishText = "Sample\r\nContinuously";

namespace {

template <typename Id, std::size_t N>
constexpr bool AddedInOrder(const std::pair<Id, AddedText> (&entries)[N]) {
    if (N != static_cast<std::size_t>(Id::Count)) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(entries[i].first) != i || entries[i].second.english.empty() ||
            entries[i].second.german.empty())
            return false;
    }
    return true;
}

template <typename Id, std::size_t N>
constexpr std::array<AddedText, N> AddedTexts(const std::pair<Id, AddedText> (&entries)[N]) {
    std::array<AddedText, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = entries[i].second;
    return out;
}

// clang-format off
constexpr std::pair<ChartText, AddedText> kChartEntries[] = {
    {ChartText::Title, {"History Chart", "Diagramm der Speicherdaten"}},
    {ChartText::PlotButton, {"P&lot", "&Diagramm"}},
    {ChartText::TimeAxis, {"&Time", "&Zeit"}},
    {ChartText::RecordAxis, {"&Record Number", "&Datensatznummer"}},
    {ChartText::ResetView, {"R&eset View", "&Ansicht zurücksetzen"}},
    {ChartText::SavePicture, {"Save &Picture...", "&Bild speichern..."}},
    {ChartText::SaveTitle, {"Save Picture", "Bild speichern"}},
    {ChartText::SaveFilter, {"PNG Pictures", "PNG-Bilder"}},
    {ChartText::SaveFailed, {"The picture could not be saved.", "Das Bild konnte nicht gespeichert werden."}},
    {ChartText::NotPng, {"a picture is saved as PNG: its name must end in .png",
                         "ein Bild wird als PNG gespeichert: sein Name muss auf .png enden"}},
    {ChartText::Channel, {"Channel %1", "Kanal %1"}},
    {ChartText::PulseChannel, {"Pulse Channel %1", "Impulskanal %1"}},
    {ChartText::Record, {"Record %1", "Datensatz %1"}},
    {ChartText::OneTime, {"Every record carries the same time (the logger's clock had stopped): plotted by record number.",
                          "Alle Datensätze tragen dieselbe Zeit (die Uhr des Loggers stand): nach Datensatznummer dargestellt."}},
    {ChartText::Stopped, {"The time stands still from record %1 to record %2 (the logger's clock had stopped): plotted by record number.",
                          "Von Datensatz %1 bis %2 steht die Zeit still (die Uhr des Loggers stand): nach Datensatznummer dargestellt."}},
    {ChartText::SetBack, {"The time goes back at record %1 (the clock was set back): plotted by record number.",
                          "Bei Datensatz %1 geht die Zeit zurück (die Uhr wurde zurückgestellt): nach Datensatznummer dargestellt."}},
    {ChartText::Unreadable, {"A record's time cannot be read: plotted by record number.",
                             "Die Zeit eines Datensatzes ist nicht lesbar: nach Datensatznummer dargestellt."}},
    {ChartText::NoRecords, {"No records to plot.", "Keine Datensätze darzustellen."}},
    {ChartText::NoChannel, {"No channel shown.", "Kein Kanal gewählt."}},
    {ChartText::Help, {"Drag a box to zoom; the wheel zooms the axis under it; right-drag or arrow keys pan; Home resets.",
                       "Rahmen ziehen: Zoom; Mausrad: Achse darunter zoomen; rechte Maustaste, Pfeiltasten: verschieben; "
                       "Pos1: zurück."}},
};

constexpr std::pair<DownloadText, AddedText> kDownloadEntries[] = {
    {DownloadText::MoreThanTheLogger,
     {"\n\nMore records arrived than the logger holds: a page came twice. Please get the history again.",
      "\n\nEs kamen mehr Datensätze, als der Logger hat: eine Seite kam zweimal. Bitte die Daten erneut abrufen."}},
    {DownloadText::Unverified,
     {"\n\nThe logger's record count could not be read to check the records that arrived.",
      "\n\nDie Zahl der Datensätze im Logger konnte nicht gelesen werden, um die empfangenen Datensätze zu prüfen."}},
    {DownloadText::AnswerSentTwice,
     {"\n\nAn answer came twice where the records could not tell it: a page may have been stored twice.",
      "\n\nEine Antwort kam zweimal, wo die Datensätze es nicht zeigen: eine Seite kann doppelt gespeichert sein."}},
    {DownloadText::AnswerLost,
     {"\n\nAn answer was lost where the logger's next page equals the one before: the records shown end before "
      "that place. Please get the history again.",
      "\n\nEine Antwort ging verloren, wo die nächste Seite des Loggers der vorigen gleicht: die gezeigten "
      "Datensätze enden vor dieser Stelle. Bitte die Daten erneut abrufen."}},
};

constexpr std::pair<CalibrateText, AddedText> kCalibrateEntries[] = {
    {CalibrateText::EqualRawPoints,
     {"The high and low raw values must differ!", "Der hohe und der niedrige Rohwert müssen sich unterscheiden!"}},
};
// clang-format on
static_assert(AddedInOrder(kChartEntries), "chart texts: every name, in order, in both languages");
static_assert(AddedInOrder(kDownloadEntries), "download texts: every name, in order, in both languages");
static_assert(AddedInOrder(kCalibrateEntries), "calibration texts: every name, in order, in both languages");

} // namespace

constexpr std::array<AddedText, static_cast<size_t>(ChartText::Count)> kChartTexts = AddedTexts(kChartEntries);
constexpr std::array<AddedText, static_cast<size_t>(DownloadText::Count)> kDownloadTexts =
    AddedTexts(kDownloadEntries);
constexpr std::array<AddedText, static_cast<size_t>(CalibrateText::Count)> kCalibrateTexts =
    AddedTexts(kCalibrateEntries);

} // namespace stringtable
