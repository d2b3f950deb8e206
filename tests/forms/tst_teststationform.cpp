/*
 * Checks the generated Ui_TestStation form applied to a bare QFrame: object names, texts, grid
 * positions, frame styles, fonts, size limits and the starting state of widgets. The form is set
 * up once in initTestCase, so every test reads the same widget tree and none of them may change
 * it. Widgets are reached through the ui members or found by object name. The helper cell reduces
 * a grid position to row, column and column span for comparison.
 */
#include "ui_teststation.h"

#include <QtTest>

// The station panel's form on a bare frame: widgets, texts, layout and fonts.
class TestTestStationForm : public QObject
{
    Q_OBJECT

private:
    // The form's widgets are created as children of this frame, and the ui struct holds pointers
    // to them.
    QFrame frame;
    Ui_TestStation ui;

    // findChild searches all descendants, not only direct children.
    template <typename T>
    T *find(const QString &name) const
    {
        return frame.findChild<T *>(name);
    }

    static QMargins margins_of(const QLayout *layout) { return layout->contentsMargins(); }

    // (row, column, column span) of a widget in a grid.
    static QVector<int> cell(QGridLayout *grid, QWidget *widget)
    {
        // These defaults remain when the widget is not in this grid, so a missing widget compares
        // as {-1, -1, 0}. The row span is read but not returned.
        int row = -1, column = -1, row_span = 0, column_span = 0;
        const int index = grid->indexOf(widget);
        if (index >= 0)
            grid->getItemPosition(index, &row, &column, &row_span, &column_span);
        return {row, column, column_span};
    }

private slots:
    // Runs once before all the tests, not before each one.
    void initTestCase() { ui.setupUi(&frame); }

    void the_frame()
    {
        QCOMPARE(frame.objectName(), QStringLiteral("TestStation"));
        QCOMPARE(frame.windowTitle(), QStringLiteral("Frame"));
        QCOMPARE(frame.size(), QSize(908, 467));
        QCOMPARE(frame.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(frame.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(frame.frameShape(), QFrame::Panel);
        QCOMPARE(frame.frameShadow(), QFrame::Raised);
        QCOMPARE(frame.lineWidth(), 3);
        QCOMPARE(margins_of(ui.verticalLayout), QMargins(3, 3, 3, 3));

        // Every item in the main vertical layout must be a widget. The list names them top to
        // bottom, with the warning labels between the summary and the details.
        QStringList order;
        for (int i = 0; i < ui.verticalLayout->count(); ++i)
            order << ui.verticalLayout->itemAt(i)->widget()->objectName();
        QCOMPARE(order, QStringList({"frSummary", "laKelvaneStatus", "laKelvaneIsStuck", "laLostCommunication",
                                     "laBlankSerialNumber", "laBadSerialNumber", "laBlankName", "laBadName",
                                     "laNotCharging", "laNotDischarging", "frDetails"}));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, const char *>> rows{
            {"laStationID", "Station #"},
            {"laPhase", "laPhase"},
            {"pbStartSkip", "Start"},
            {"pbNewTest", "New Test"},
            {"pbLoadLog", "Load Log"},
            {"pbGeneratePDF", "Gen. PDF"},
            {"pbExpandCollapse", "\u25b2"},
            {"pbClose", "X"},
            {"laSerialNumberCaption", "Serial #"},
            {"laVoltage", "00.0 V"},
            {"laCurrent", "00.0 A"},
            {"laCummAmpHours2", "00.0 Ah"},
            {"laCycleNumber", "Cycle 00/00"},
            {"laKelvaneStatus", "laKelvaneStatus"},
            {"laKelvaneIsStuck", "Kelvane is not responding to commands."},
            {"laLostCommunication", "Lost communication with Kelvane. Check data cable and Kelvane power cable."},
            {"laBlankSerialNumber", "Serial number is blank."},
            {"laBadSerialNumber", "Serial number contains characters not allowed in filenames."},
            {"laBlankName", "Name is blank."},
            {"laBadName", "Name contains characters not allowed in filenames."},
            {"laNotCharging", "Battery may be either fully charged or disconnected (charge voltage is not increasing)."},
            {"laNotDischarging", "Battery does not seem to be discharging. Check connection."},
            {"laTestParameters", "Test Parameters"},
            {"pbSaveProfile", "Save"},
            {"pbDeleteProfile", "Delete"},
            {"laProfileName", "Profile Name"},
            {"laNumberOfCycles", "# Cycles"},
            {"cbPromptToDischarge", "Prompt to Discharge"},
            {"laMaxChargeTime", "Max Charge Time"},
            {"laMaxChargeTimeUnits", "h"},
            {"cbDetectFullCharge", "Detect Full Charge"},
            {"laPathForLogFile", "Path for Log File"},
            {"pbDirectory", "..."},
            {"laLowVoltageCutoff", "LV Cutoff"},
            {"laLowVoltageCutoffUnits", "V"},
            {"cbMeasureInternalResistance", "Measure RBatt"},
            {"laDirectory", "laDirectory laDirectory laDirect"},
            {"laFinalCharge", "Final Charge"},
            {"laFinalChargeUnits", "V"},
            {"laInternalResistanceInterval", "every "},
            {"laInternalResistanceIntervalUnits", " Ah"},
            {"laTestResults", "Test Results"},
            {"laCummAmpHours", "laCummAmpHours"},
            {"laCummWattHours", "laCummWattHours"},
            {"laIntResistance", "laIntResistance"},
            {"laElapsedTime", "laElapsedTime"},
        };
        for (const auto &row : rows)
            QTest::newRow(row.first) << QString::fromLatin1(row.first) << QString::fromUtf8(row.second);
    }

    void texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QWidget *widget = find<QWidget>(name);
        QVERIFY2(widget, qPrintable(name));
        // Only labels and buttons, which include check boxes, have their text compared; any other
        // widget type found under a listed name fails.
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->text(), text);
        else
            QFAIL("neither a label nor a button");
    }

    // In row 0, column 2 stays empty between laPhase and pbStartSkip. In row 1, ui.frame starts at
    // column 3 and spans 6, so it covers columns 3 to 8 beneath the six buttons.
    void summary_grid()
    {
        QGridLayout *grid = ui.gridLayout_8;
        QCOMPARE(grid->verticalSpacing(), 0);
        QCOMPARE(margins_of(grid), QMargins(0, 0, 0, 0));
        QCOMPARE(ui.frSummary->frameShape(), QFrame::NoFrame);
        QCOMPARE(cell(grid, ui.laStationID), QVector<int>({0, 0, 1}));
        QCOMPARE(cell(grid, ui.laPhase), QVector<int>({0, 1, 1}));
        QCOMPARE(cell(grid, ui.pbStartSkip), QVector<int>({0, 3, 1}));
        QCOMPARE(cell(grid, ui.pbNewTest), QVector<int>({0, 4, 1}));
        QCOMPARE(cell(grid, ui.pbLoadLog), QVector<int>({0, 5, 1}));
        QCOMPARE(cell(grid, ui.pbGeneratePDF), QVector<int>({0, 6, 1}));
        QCOMPARE(cell(grid, ui.pbExpandCollapse), QVector<int>({0, 7, 1}));
        QCOMPARE(cell(grid, ui.pbClose), QVector<int>({0, 8, 1}));
        QCOMPARE(cell(grid, ui.laSerialNumberCaption), QVector<int>({1, 0, 1}));
        QCOMPARE(cell(grid, ui.leSerialNumber), QVector<int>({1, 1, 1}));
        QCOMPARE(cell(grid, ui.frame), QVector<int>({1, 3, 6}));
        QCOMPARE(ui.frame->frameShape(), QFrame::Box);
        QCOMPARE(ui.frame->frameShadow(), QFrame::Plain);
        QCOMPARE(margins_of(ui.horizontalLayout), QMargins(0, 3, 0, 3));
        QCOMPARE(ui.laPhase->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui.laPhase->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        for (QPushButton *button : {ui.pbStartSkip, ui.pbNewTest, ui.pbLoadLog, ui.pbGeneratePDF,
                                    ui.pbExpandCollapse, ui.pbClose}) {
            QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
            QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
        QCOMPARE(ui.laStationID->alignment(), Qt::AlignCenter);
        QCOMPARE(ui.laBadSerialNumber->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }

    // line_9 spans all six columns as a horizontal divider, and the vertical lines in columns 1
    // and 4 split the fields into three columns. Rows 4, 5 and 8 hold none of the widgets checked
    // here.
    void parameters_grid()
    {
        QGridLayout *grid = ui.gridLayout_5;
        QCOMPARE(grid->horizontalSpacing(), 6);
        QCOMPARE(margins_of(grid), QMargins(3, 3, 3, 3));
        QCOMPARE(ui.frTestParameters->frameShape(), QFrame::Panel);
        QCOMPARE(ui.frTestParameters->frameShadow(), QFrame::Sunken);
        QCOMPARE(ui.frTestParameters->lineWidth(), 3);
        const QList<QPair<QWidget *, QVector<int>>> cells{
            {ui.frame_2, {0, 3, 1}},
            {ui.laTestParameters, {1, 0, 1}},
            {ui.cbProfile, {1, 2, 2}},
            {ui.frSaveDelete, {1, 5, 1}},
            {ui.line_9, {2, 0, 6}},
            {ui.frame_3, {3, 3, 1}},
            {ui.laProfileName, {6, 0, 1}},
            {ui.line, {6, 1, 1}},
            {ui.laNumberOfCycles, {6, 2, 1}},
            {ui.sbNumberOfCycles, {6, 3, 1}},
            {ui.line_5, {6, 4, 1}},
            {ui.cbPromptToDischarge, {6, 5, 1}},
            {ui.leProfileName, {7, 0, 1}},
            {ui.line_2, {7, 1, 1}},
            {ui.laMaxChargeTime, {7, 2, 1}},
            {ui.frMaxChargeTime, {7, 3, 1}},
            {ui.line_6, {7, 4, 1}},
            {ui.cbDetectFullCharge, {7, 5, 1}},
            {ui.frDirectory, {9, 0, 1}},
            {ui.line_3, {9, 1, 1}},
            {ui.laLowVoltageCutoff, {9, 2, 1}},
            {ui.frLowVoltageCutoff, {9, 3, 1}},
            {ui.line_7, {9, 4, 1}},
            {ui.cbMeasureInternalResistance, {9, 5, 1}},
            {ui.laDirectory, {10, 0, 1}},
            {ui.line_4, {10, 1, 1}},
            {ui.laFinalCharge, {10, 2, 1}},
            {ui.frFinalCharge, {10, 3, 1}},
            {ui.line_8, {10, 4, 1}},
            {ui.frInternalResistance, {10, 5, 1}},
        };
        for (const auto &c : cells)
            QVERIFY2(cell(grid, c.first) == c.second, qPrintable(c.first->objectName()));
        for (QFrame *line : {ui.line, ui.line_2, ui.line_3, ui.line_4, ui.line_5, ui.line_6, ui.line_7, ui.line_8}) {
            QCOMPARE(line->frameShape(), QFrame::VLine);
            QCOMPARE(line->frameShadow(), QFrame::Sunken);
        }
        QCOMPARE(ui.line_9->frameShape(), QFrame::HLine);
        // Checked apart from the cell comparison, so a widget missing from this layout fails on
        // its own line rather than showing up as {-1, -1, 0}.
        QCOMPARE(ui.gridLayout->indexOf(ui.leMaxChargeTime) >= 0, true);
        QCOMPARE(cell(ui.gridLayout, ui.leMaxChargeTime), QVector<int>({0, 2, 1}));
        QCOMPARE(cell(ui.gridLayout, ui.laMaxChargeTimeUnits), QVector<int>({0, 3, 1}));
        QCOMPARE(ui.horizontalLayout_2->spacing(), 0);
        QCOMPARE(ui.laInternalResistanceInterval->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(ui.laDirectory->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui.cbProfile->count(), 1);
        QCOMPARE(ui.cbProfile->itemText(0), QStringLiteral("Select..."));
        // inner->layout() is used directly, so each of these frames must have a layout.
        for (QFrame *inner : {ui.frDirectory, ui.frame_2, ui.frame_3, ui.frMaxChargeTime, ui.frLowVoltageCutoff,
                              ui.frFinalCharge, ui.frSaveDelete, ui.frInternalResistance, ui.frDetails}) {
            QCOMPARE(inner->frameShape(), QFrame::NoFrame);
            QCOMPARE(margins_of(inner->layout()), QMargins(0, 0, 0, 0));
        }
    }

    // Row 4 holds none of the widgets checked here.
    void results_grid()
    {
        QGridLayout *grid = ui.gridLayout_10;
        QCOMPARE(margins_of(grid), QMargins(3, 7, 3, 3));
        QCOMPARE(cell(grid, ui.laTestResults), QVector<int>({0, 0, 1}));
        QCOMPARE(cell(grid, ui.line_10), QVector<int>({1, 0, 1}));
        QCOMPARE(cell(grid, ui.laCummAmpHours), QVector<int>({2, 0, 1}));
        QCOMPARE(cell(grid, ui.laCummWattHours), QVector<int>({3, 0, 1}));
        QCOMPARE(cell(grid, ui.laIntResistance), QVector<int>({5, 0, 1}));
        QCOMPARE(cell(grid, ui.laElapsedTime), QVector<int>({6, 0, 1}));
        for (QLabel *label : {ui.laTestResults, ui.laCummAmpHours, ui.laCummWattHours, ui.laIntResistance,
                              ui.laElapsedTime})
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        // The parameters frame comes before the results frame in this layout.
        QCOMPARE(ui.horizontalLayout_6->indexOf(ui.frTestParameters), 0);
        QCOMPARE(ui.horizontalLayout_6->indexOf(ui.frTestResults), 1);
    }

    void fonts_and_widths()
    {
        for (QLabel *label : {ui.laSerialNumberCaption, ui.laProfileName, ui.laPathForLogFile,
                              ui.laTestParameters, ui.laTestResults}) {
            // Both the numeric weight and the bold flag are checked.
            QCOMPARE(label->font().weight(), 75);
            QVERIFY(label->font().bold());
        }
        for (QLabel *label : {ui.laVoltage, ui.laCurrent, ui.laCummAmpHours2, ui.laCycleNumber}) {
            QCOMPARE(label->font().pointSize(), 14);
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        }
        // Equal to a default-constructed QFont, so this label has no font of its own.
        QCOMPARE(ui.laNotCharging->font(), QFont());
        const QList<QWidget *> limited{ui.laNumberOfCycles, ui.laMaxChargeTime, ui.laLowVoltageCutoff,
                                       ui.laFinalCharge, ui.leMaxChargeTime, ui.leLowVoltageCutoff,
                                       ui.leFinalCharge, ui.leInternalResistanceTestIntervalAh,
                                       ui.laCummAmpHours, ui.laCummWattHours, ui.laIntResistance};
        // Checks in both directions: every listed widget has a maximum width of 250, and no other
        // descendant does.
        for (QWidget *widget : frame.findChildren<QWidget *>())
            QVERIFY2((widget->maximumWidth() == 250) == limited.contains(widget), qPrintable(widget->objectName()));
    }

    void initial_states()
    {
        QVERIFY(!ui.pbStartSkip->isEnabled());
        QVERIFY(!ui.cbDetectFullCharge->isEnabled());
        QVERIFY(ui.pbNewTest->isEnabled());
        QVERIFY(!ui.frDetails->isHidden());
        // The cycle count is limited to the range 1 to 99.
        QCOMPARE(ui.sbNumberOfCycles->minimum(), 1);
        QCOMPARE(ui.sbNumberOfCycles->maximum(), 99);
        // The serial number field starts with no input validator.
        QVERIFY(ui.leSerialNumber->validator() == nullptr);
        QVERIFY(ui.laVoltage->toolTip().isEmpty());
    }
};

QTEST_MAIN(TestTestStationForm)
#include "tst_teststationform.moc"
