#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <initializer_list>

class QWidget;

// The help page's identifiers (<dd id="N">) of the widgets that take their
// tooltip from it.
enum HelpId : qint32 {
    // The station colour selector in the legend.
    HelpStationColor = 5,
    // The settings dialog.
    HelpLogDirectory = 16,
    HelpLogDirectoryButton = 17,
    HelpPdfDirectory = 18,
    HelpPdfDirectoryButton = 19,
    HelpHeaderImage = 20,
    HelpHeaderImageButton = 21,
    HelpChartRefreshRate = 22,
    HelpShowDebugInformation = 23,
    HelpCopyLogs = 65,
    // The About dialog.
    HelpSettingsDir = 24,
    HelpCopySettingsDir = 25,
    HelpOpenSettingsDir = 26,
    HelpLogDir = 63,
    HelpCopyLogDir = 60,
    HelpOpenLogDir = 61,
    HelpWebpage = 27,
    // The main window.
    HelpAddTestStation = 62,
    // The station panel.
    HelpStationName = 28,
    HelpPhase = 29,
    HelpStartSkip = 30,
    HelpNewTest = 31,
    HelpLoadLog = 32,
    HelpGeneratePdf = 33,
    HelpClose = 34,
    HelpExpandCollapse = 35,
    HelpSerialNumber = 36,
    HelpVoltage = 37,
    HelpCurrent = 57,
    HelpChargeTime = 58,
    HelpAmpHours = 53,
    HelpCycle = 39,
    HelpProfileSelector = 45,
    HelpSaveProfile = 46,
    HelpDeleteProfile = 59,
    HelpProfileName = 40,
    HelpLogPath = 47,
    HelpLogPathButton = 48,
    HelpNumberOfCycles = 41,
    HelpMaxChargeTime = 42,
    HelpLowVoltageCutoff = 43,
    HelpFinalCharge = 44,
    HelpPromptToDischarge = 49,
    HelpDetectFullCharge = 50,
    HelpMeasureInternalResistance = 51,
    HelpIrInterval = 52,
    HelpWattHours = 54,
    HelpInternalResistance = 55,
    HelpElapsedTime = 56,
};

// Tooltips come from the help page: every <dd id="N"> element's text, with a
// line break after each sentence, filled once at start-up.
extern QMap<qint32, QString> tooltip_texts;

// Reads the page at the path (":/help.html" in the application). Bad or
// missing ids go to standard output, duplicate ids and double quotes to an
// error box; a page that does not parse loads nothing.
void load_tooltips(const QString &path);

// Rich-text tooltip of the id, or an error box (and the old tooltip) when the
// page does not define it.
void set_tooltip(QWidget *widget, qint32 id);
// set_tooltip for each widget and id of a table, in its order.
void set_tooltips(std::initializer_list<QPair<QWidget *, qint32>> tips);
