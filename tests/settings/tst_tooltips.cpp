/*
 * Checks how load_tooltips turns the dd entries of a help page into the global tooltip_texts map,
 * and how set_tooltip applies those texts to a widget. Each test writes a small page into a
 * temporary directory and loads it while standard output is captured and modal boxes are answered.
 * It then compares the printed diagnostics, the boxes seen and the map. The last test loads the
 * page compiled into the resources instead of a fixture.
 */
#include "settings/tooltips.h"

#include "support/modalanswerer.h"
#include "support/stdoutcapture.h"
#include "support/testfiles.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

class TestTooltips : public QObject
{
    Q_OBJECT

private:
    // One directory serves every test of the object, and each fixture overwrites the same
    // help.html inside it.
    QTemporaryDir dir;

    // Loads a fixture page built around the given entries; returns what went
    // to standard output.
    QByteArray load_page(const QByteArray &body)
    {
        const QString path = dir.filePath("help.html");
        // If the fixture cannot be written, the marker text is returned instead of loading. Every
        // comparison of the output then fails, rather than silently reading a page left by an
        // earlier test.
        if (!write_test_file(path, "<!DOCTYPE html>\n<html><head><title>Help</title></head><body>\n" + body
                                       + "\n</body></html>\n"))
            return "<fixture not written>";
        return load_and_capture(path);
    }

    // What loading printed; the capture ends before any check can fail.
    static QByteArray load_and_capture(const QString &path)
    {
        StdoutCapture capture;
        load_tooltips(path);
        return capture.text();
    }

private slots:
    void initTestCase()
    {
        // The built-in page lives in a static library here; link it in.
        Q_INIT_RESOURCE(resources);
    }

    void init()
    {
        QVERIFY(dir.isValid());
        // tooltip_texts is global and keeps its keys between tests. Clearing it lets each test's
        // key list match exactly and lets the failure tests expect an empty map.
        tooltip_texts.clear();
    }

    void id_forms_data()
    {
        // The prefix picks the base, so 0x1F and 0X1f give 31, 0b101 gives 5 and 0o17 gives 15. A
        // leading zero alone keeps decimal, so 08 is 8. 2147483647 is the largest qint32.
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << QByteArray("12") << 12;
        QTest::newRow("hex") << QByteArray("0x1F") << 31;
        QTest::newRow("hex upper") << QByteArray("0X1f") << 31;
        QTest::newRow("binary") << QByteArray("0b101") << 5;
        QTest::newRow("octal") << QByteArray("0o17") << 15;
        QTest::newRow("leading zero is decimal") << QByteArray("08") << 8;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("max") << QByteArray("2147483647") << 2147483647;
    }

    void id_forms()
    {
        QFETCH(QByteArray, id);
        QFETCH(int, value);
        ModalAnswerer answerer;
        const QByteArray out = load_page("<dl><dt>Thing</dt><dd id=\"" + id + "\">Some help.</dd></dl>");
        // A valid id prints nothing and shows no box.
        QCOMPARE(out, QByteArray());
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(tooltip_texts.keys(), QList<qint32>({value}));
        QCOMPARE(tooltip_texts.value(value), QStringLiteral("Some help."));
    }

    void bad_ids_data()
    {
        // Each row must be refused with a printed line while the following entry with id 1 still
        // loads. 2147483648 is one past the qint32 maximum, and a space before the prefix is not
        // skipped.
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("12abc") << QByteArray("12abc");
        QTest::newRow("bare prefix") << QByteArray("0x");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("too big") << QByteArray("2147483648");
        QTest::newRow("space before prefix") << QByteArray(" 0x1F");
        QTest::newRow("word") << QByteArray("close");
    }

    void bad_ids()
    {
        QFETCH(QByteArray, id);
        ModalAnswerer answerer;
        const QByteArray out = load_page("<dl><dd id=\"" + id + "\">Ignored.</dd><dd id=\"1\">Kept.</dd></dl>");
        // The printed line quotes the raw attribute text, not a parsed value.
        QCOMPARE(out, "dd with bad id: " + id + "\n");
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(tooltip_texts.keys(), QList<qint32>({1}));
    }

    void entry_without_id()
    {
        ModalAnswerer answerer;
        // Entries without an id are printed with their markup stripped, in document order. A dd
        // carrying other attributes but no id counts the same.
        const QByteArray out =
            load_page("<dl><dt>A</dt><dd>No <b>id</b> here.</dd><dd class=\"x\">Nor here</dd><dd id=\"2\">Two</dd></dl>");
        QCOMPARE(out, QByteArray("dd without id: No id here.\ndd without id: Nor here\n"));
        QCOMPARE(tooltip_texts.keys(), QList<qint32>({2}));
    }

    void duplicate_id_later_text_wins()
    {
        ModalAnswerer answerer;
        // 0x28 is 40, so the third entry repeats the first id. One box is shown, the later text
        // replaces the earlier one, and the map holds only 40 and 41.
        load_page("<dl><dd id=\"40\">First.</dd><dd id=\"41\">Other.</dd><dd id=\"0x28\">Second.</dd></dl>");
        QCOMPARE(answerer.titles, QStringList({"Error"}));
        QCOMPARE(answerer.texts, QStringList({"Tooltip 40 has been defined more than once."}));
        QCOMPARE(tooltip_texts.value(40), QStringLiteral("Second."));
        QCOMPARE(tooltip_texts.size(), 2);
    }

    void double_quote_is_reported_and_kept()
    {
        ModalAnswerer answerer;
        // The quote raises a box, but the text is still stored, with its stop-plus-space turned
        // into a line break.
        load_page("<dl><dd id=\"7\">Press \"Start\". Then wait.</dd></dl>");
        QCOMPARE(answerer.titles, QStringList({"Error"}));
        QCOMPARE(answerer.texts, QStringList({"Tooltip 7 contains a double-quote."}));
        QCOMPARE(tooltip_texts.value(7), QStringLiteral("Press \"Start\".<br />Then wait."));
    }

    void text_rules_data()
    {
        // A full stop followed by a space becomes a br and consumes one space, so the text also
        // splits after abbreviations such as e.g. Markup is removed before splitting, so a stop
        // that closes a bold run still breaks. An entity the parser does not define yields
        // nothing, while XML entities and numeric references decode; &#8220; and &#8221; give
        // U+201C and U+201D.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::newRow("one sentence") << QByteArray("Close the test station.") << "Close the test station.";
        QTest::newRow("sentences")
            << QByteArray("Serial number of the battery being tested. This field must be filled out with something as "
                          "the serial number is part of the log file name.")
            << "Serial number of the battery being tested.<br />This field must be filled out with something as "
               "the serial number is part of the log file name.";
        QTest::newRow("abbreviation") << QByteArray("Any text, e.g. a name.") << "Any text, e.g.<br />a name.";
        QTest::newRow("no space after stop") << QByteArray("Ends.Here.") << "Ends.Here.";
        QTest::newRow("double space") << QByteArray("One.  Two.") << "One.<br /> Two.";
        QTest::newRow("markup") << QByteArray("The <i>italic</i> word and <b>bold <u>nested</u></b> text.")
                                << "The italic word and bold nested text.";
        QTest::newRow("stop inside markup") << QByteArray("<b>First.</b> Second.") << "First.<br />Second.";
        QTest::newRow("named entity gives nothing") << QByteArray("Say &ldquo;hi&rdquo; now.") << "Say hi now.";
        QTest::newRow("XML entities") << QByteArray("A &amp; B &lt;C&gt; &#8220;D&#8221;") << "A & B <C> \u201cD\u201d";
    }

    void text_rules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        ModalAnswerer answerer;
        load_page("<dl><dt>Item</dt><dd id=\"3\">" + content + "</dd></dl>");
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(tooltip_texts.value(3), text);
    }

    void entries_anywhere_in_document_order()
    {
        ModalAnswerer answerer;
        // Entries are found at any depth and inside any element, not only dl.
        const QByteArray out = load_page("<div><p><dd id=\"9\">Deep</dd></p></div><dl><dd>first</dd></dl>"
                                         "<table><tr><td><dd id=\"10\">Cell</dd><dd>second</dd></td></tr></table>");
        QCOMPARE(out, QByteArray("dd without id: first\ndd without id: second\n"));
        QCOMPARE(tooltip_texts.value(9), QStringLiteral("Deep"));
        QCOMPARE(tooltip_texts.value(10), QStringLiteral("Cell"));
    }

    // An HTML-style unclosed element: the whole page counts for nothing.
    void page_not_well_formed_loads_nothing()
    {
        ModalAnswerer answerer;
        // The unclosed br makes the page invalid XML. Entry 1, which comes before the error, is
        // not kept either, and nothing is printed or shown.
        const QByteArray out = load_page("<dl><dd id=\"1\">Before</dd><dd id=\"2\">Line<br></dd></dl>");
        QCOMPARE(out, QByteArray());
        QCOMPARE(answerer.seen(), 0);
        QVERIFY(tooltip_texts.isEmpty());
    }

    void missing_page_loads_nothing()
    {
        ModalAnswerer answerer;
        // A file that cannot be opened is silent: no output and no box.
        QCOMPARE(load_and_capture(dir.filePath("nowhere.html")), QByteArray());
        QCOMPARE(answerer.seen(), 0);
        QVERIFY(tooltip_texts.isEmpty());
    }

    void set_tooltip_wraps_rich_text()
    {
        ModalAnswerer answerer;
        load_page("<dl><dd id=\"36\">Serial number. Part of the log name.</dd></dl>");
        QLabel label;
        // For this comparison to pass, HelpSerialNumber must equal 36. The stored text is wrapped
        // in qt tags so the label renders it as rich text.
        set_tooltip(&label, HelpSerialNumber);
        QCOMPARE(label.toolTip(), QStringLiteral("<qt>Serial number.<br />Part of the log name.</qt>"));
        QCOMPARE(answerer.seen(), 0);
    }

    void set_tooltip_missing_id_each_time()
    {
        ModalAnswerer answerer;
        load_page("<dl><dd id=\"1\">One.</dd></dl>");
        QLabel label;
        label.setToolTip(QStringLiteral("old"));
        // A missing id leaves the existing tooltip untouched and is reported again on every call.
        set_tooltip(&label, 58);
        set_tooltip(&label, 58);
        QCOMPARE(label.toolTip(), QStringLiteral("old"));
        QCOMPARE(answerer.titles, QStringList({"Error", "Error"}));
        QCOMPARE(answerer.texts, QStringList({"Tooltip 58 requested but not present in help file.",
                                                "Tooltip 58 requested but not present in help file."}));
    }

    // Every id that a form requests, and nothing else beyond the prose-only
    // entries 1 to 15.
    void built_in_page_loads_cleanly()
    {
        QList<qint32> requested = {HelpStationColor};
        for (qint32 id = 16; id <= 63; ++id) {
            if (id != 38)
                requested << id;
        }
        requested << HelpCopyLogs;
        ModalAnswerer answerer;
        QCOMPARE(load_and_capture(QStringLiteral(":/help.html")), QByteArray());
        QCOMPARE(answerer.seen(), 0);
        // Ids 1 to 15 give 15 keys, and 16 to 63 without 38 give 47. A size of 63 therefore leaves
        // exactly one key outside those ranges, and that key is neither 38 nor 64.
        QCOMPARE(tooltip_texts.size(), 63);
        for (const qint32 id : requested) {
            // The id is passed as the failure message so that a missing entry is named.
            QVERIFY2(!tooltip_texts.value(id).trimmed().isEmpty(), qPrintable(QString::number(id)));
            QLabel label;
            set_tooltip(&label, id);
            // A qt prefix shows the text was found; the box count checked at the end shows that no
            // requested id was reported missing.
            QVERIFY(label.toolTip().startsWith("<qt>"));
        }
        for (qint32 id = 1; id <= 15; ++id)
            QVERIFY2(tooltip_texts.contains(id), qPrintable(QString::number(id)));
        QVERIFY(!tooltip_texts.contains(38));
        QVERIFY(!tooltip_texts.contains(64));
        QCOMPARE(answerer.seen(), 0);
    }
};

QTEST_MAIN(TestTooltips)
#include "tst_tooltips.moc"
