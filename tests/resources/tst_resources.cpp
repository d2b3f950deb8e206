/*
 * Checks the resources built into the executable: each PNG image is checked byte by byte and again
 * after decoding, a sample of files must be stored uncompressed in the resource root, the Windows
 * icon and resource script beside the sources are checked, and the two HTML pages are parsed as
 * XML. Static helpers read or parse a resource path, and the help-page helpers look up dd elements
 * by their id attribute, which the help_ids tests and the quoted-text test combine. Each slot
 * ending in _data fills rows, and QtTest then runs the slot of the same name once for every row.
 * initTestCase registers the resources of the static library before any slot reads a ":/" path.
 */
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QtTest>

// The built-in resources as the executable carries them: images, the help page
// that also supplies every tooltip, and the change log.
class TestResources : public QObject
{
    Q_OBJECT

private:
    // An empty array means the file could not be opened, but an existing empty file gives the same
    // result, so callers treat empty as missing either way.
    static QByteArray read_resource(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    // Reads the page as XML, so each page must be well-formed; on failure it prints
    // path:line:column and the parser's message, and callers then check the returned document with
    // isNull.
    static QDomDocument parse(const QString &path)
    {
        QDomDocument document;
        QString error;
        int line = 0;
        int column = 0;
        QFile file(path);
        if (!document.setContent(&file, &error, &line, &column))
            qWarning("%s:%d:%d: %s", qPrintable(path), line, column, qPrintable(error));
        return document;
    }

    // Gives the trimmed text of every element with the tag, in document order, so comparing the
    // result with a QStringList checks order and count together; value(0) on an empty result gives
    // an empty string.
    static QStringList texts_of(const QDomDocument &document, const QString &tag)
    {
        QStringList texts;
        const QDomNodeList nodes = document.elementsByTagName(tag);
        for (int i = 0; i < nodes.count(); ++i)
            texts << nodes.at(i).toElement().text().trimmed();
        return texts;
    }

    // How many dd elements of the help page carry each id.
    static QMap<QString, int> dd_id_counts(const QDomDocument &document)
    {
        // A dd with no id attribute is counted under the empty key, which help_ids_nothing_else
        // refuses; two dd elements with id "5" give counts["5"] == 2.
        QMap<QString, int> counts;
        const QDomNodeList dds = document.elementsByTagName("dd");
        for (int i = 0; i < dds.count(); ++i)
            ++counts[dds.at(i).toElement().attribute("id")];
        return counts;
    }

    // Returns the untrimmed text of the first dd whose id equals the plain decimal form of id, or
    // an empty string when none matches.
    static QString dd_text(const QDomDocument &document, int id)
    {
        const QDomNodeList dds = document.elementsByTagName("dd");
        for (int i = 0; i < dds.count(); ++i) {
            const QDomElement dd = dds.at(i).toElement();
            if (dd.attribute("id") == QString::number(id))
                return dd.text();
        }
        return QString();
    }

    // Both pages must pass the shared frame checks in pages() and must be stored uncompressed.
    static QStringList page_paths() { return {":/help.html", ":/changelog.html"}; }

private slots:
    void initTestCase()
    {
        // The resources live in a static library here; make sure they are linked.
        Q_INIT_RESOURCE(resources);
    }

    // Each row holds a resource path and its expected pixel size; the loop adds eight square
    // icons, for example row "icon 48" for :/battery_tester_icon_48.png at 48x48.
    void images_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("logo 267x67") << ":/battery_tester_logo_267x67.png" << 267 << 67;
        QTest::newRow("logo 400x100") << ":/battery_tester_logo.png" << 400 << 100;
        QTest::newRow("pdf header") << ":/tarvo_pdf_header.png" << 1000 << 105;
        for (int size : {16, 24, 32, 48, 64, 96, 128, 192}) {
            QTest::newRow(qPrintable(QString("icon %1").arg(size)))
                << QString(":/battery_tester_icon_%1.png").arg(size) << size << size;
        }
    }

    void images()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);

        const QByteArray bytes = read_resource(path);
        QVERIFY2(!bytes.isEmpty(), qPrintable(path));
        // The file itself: PNG signature, then IHDR with size, bit depth 8 and
        // colour type 6 (RGBA).
        QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        // After the 8-byte signature comes the 4-byte chunk length, so the chunk type starts at
        // offset 12, width at 16, height at 20, bit depth at 24 and colour type at 25.
        QCOMPARE(bytes.mid(12, 4), QByteArray("IHDR"));
        // Reads a big-endian 32-bit value; the uchar casts stop bytes above 0x7f from
        // sign-extending into the higher bits, e.g. bytes 00 00 01 0B give 267.
        const auto be32 = [&](int at) {
            return (uchar(bytes[at]) << 24) | (uchar(bytes[at + 1]) << 16)
                   | (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]);
        };
        QCOMPARE(int(be32(16)), width);
        QCOMPARE(int(be32(20)), height);
        QCOMPARE(int(uchar(bytes[24])), 8);
        QCOMPARE(int(uchar(bytes[25])), 6);

        // Decoding must agree with the header: same size, four 8-bit channels including alpha.
        const QImage image(path);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(width, height));
        QVERIFY(image.hasAlphaChannel());
        const QPixelFormat format = image.pixelFormat();
        QCOMPARE(int(format.channelCount()), 4);
        QCOMPARE(int(format.alphaSize()), 8);
        QCOMPARE(int(format.redSize()), 8);
        QCOMPARE(int(format.greenSize()), 8);
        QCOMPARE(int(format.blueSize()), 8);

        // Not a blank canvas: some pixels are drawn opaque, and the corners of
        // the logos are see-through.
        int opaque = 0;
        // Counts fully opaque pixels, which must exceed one twentieth of the area in integer
        // division; the 267x67 logo has 17889 pixels, so it needs at least 895 opaque ones.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        QVERIFY(opaque > width * height / 20);
        // Only logos must have a transparent top-left pixel; icons and the PDF header are exempt.
        if (path.contains("logo"))
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void stored_uncompressed_data()
    {
        QTest::addColumn<QString>("path");
        // Rows cover both pages and one image of each kind.
        for (const QString &path : page_paths())
            QTest::newRow(qPrintable(path)) << path;
        QTest::newRow("logo") << ":/battery_tester_logo_267x67.png";
        QTest::newRow("header") << ":/tarvo_pdf_header.png";
        QTest::newRow("icon") << ":/battery_tester_icon_16.png";
    }

    void stored_uncompressed()
    {
        QFETCH(QString, path);
        const QResource resource(path);
        QVERIFY(resource.isValid());
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    }

    void all_in_the_root_folder()
    {
        QSet<QString> names;
        // Lists only files directly under ":/", so a resource placed under a prefix folder would
        // be missing from the set.
        for (const QString &name : QDir(":/").entryList(QDir::Files))
            names << name;
        for (const char *name : {"help.html", "changelog.html", "battery_tester_logo_267x67.png",
                                 "battery_tester_logo.png", "tarvo_pdf_header.png"})
            QVERIFY2(names.contains(name), qPrintable(name));
    }

    void windows_icon_holds_eight_sizes()
    {
        // QFINDTESTDATA gives an empty string when the file is not found relative to the test,
        // which fails here instead of opening nothing.
        const QString path = QFINDTESTDATA("../../resources/battery_tester.ico");
        QVERIFY(!path.isEmpty());
        // The format is forced to "ico"; the count must be 8 and the set of widths must match
        // exactly, so two frames of the same size shrink the set and fail.
        QImageReader reader(path, "ico");
        QCOMPARE(reader.imageCount(), 8);
        QSet<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(image.width(), image.height());
            QVERIFY(image.hasAlphaChannel());
            sizes << image.width();
        }
        // These are the same eight sizes as the PNG icons in images_data.
        QCOMPARE(sizes, QSet<int>({16, 24, 32, 48, 64, 96, 128, 192}));
    }

    void windows_resource_script()
    {
        QFile file(QFINDTESTDATA("../../resources/battery_tester.rc"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString script = QString::fromLatin1(file.readAll());
        // \b keeps a longer word ending in ICON from matching; the version must be all zeros in
        // both the numeric fields and the string values, where \\0 is the two characters backslash
        // and zero as written in the script.
        QVERIFY(script.contains(QRegularExpression("\\bICON\\s+\"battery_tester\\.ico\"")));
        QVERIFY(script.contains(QRegularExpression("FILEVERSION\\s+0,0,0,0")));
        QVERIFY(script.contains(QRegularExpression("PRODUCTVERSION\\s+0,0,0,0")));
        QVERIFY(script.contains("VALUE \"FileVersion\", \"0.0.0.0\\0\""));
        QVERIFY(script.contains("VALUE \"ProductVersion\", \"0.0.0.0\\0\""));
    }

    void pages_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &path : page_paths())
            QTest::newRow(qPrintable(path)) << path;
    }

    // The frame both pages share, and plain ASCII throughout.
    void pages()
    {
        QFETCH(QString, path);
        const QByteArray bytes = read_resource(path);
        QVERIFY(!bytes.isEmpty());
        // QVERIFY2 leaves the slot at the first failure, so the message names only the first byte
        // offset at or above 0x80.
        for (int i = 0; i < bytes.size(); ++i)
            QVERIFY2(uchar(bytes[i]) < 0x80, qPrintable(QString("non-ASCII byte at %1").arg(i)));

        const QDomDocument document = parse(path);
        QVERIFY(!document.isNull());
        QCOMPARE(document.documentElement().tagName(), QString("html"));
        QVERIFY(!texts_of(document, "title").value(0).isEmpty());
        // Spaces and the final semicolon are optional, so "dt { font-weight: bold }" also matches.
        QVERIFY(texts_of(document, "style").value(0).contains(
            QRegularExpression("dt\\s*\\{\\s*font-weight:\\s*bold;?\\s*\\}")));
        // Each page must have exactly one h1.
        QCOMPARE(texts_of(document, "h1").size(), 1);

        const QDomNodeList images = document.elementsByTagName("img");
        QCOMPARE(images.count(), 1);
        const QDomElement logo = images.at(0).toElement();
        QCOMPARE(logo.attribute("src"), QString("qrc:/battery_tester_logo_267x67.png"));
        QVERIFY(logo.attribute("style").contains("float: right"));

        // The first td of the page is taken as the banner; its row must hold only that one child,
        // and the table above that row must be 100% wide.
        const QDomElement banner = document.elementsByTagName("td").at(0).toElement();
        QCOMPARE(banner.attribute("bgcolor"), QString("#942432"));
        QCOMPARE(banner.attribute("align"), QString("right"));
        QVERIFY(banner.attribute("style").contains("color: #ffffff"));
        QCOMPARE(banner.parentNode().childNodes().count(), 1);
        QCOMPARE(banner.parentNode().parentNode().toElement().attribute("width"), QString("100%"));
        const QDomElement link = banner.elementsByTagName("a").at(0).toElement();
        QCOMPARE(link.attribute("href"), QString("https://battery-tester.example.org/"));
    }

    void help_sections()
    {
        const QDomDocument help = parse(":/help.html");
        // Both heading lists are compared exactly, in order and in count.
        QCOMPARE(texts_of(help, "h2"),
                 QStringList({"Main Window Controls", "New Test Station Dialog", "Settings Dialog",
                              "About Dialog", "Test Station Controls"}));
        QCOMPARE(texts_of(help, "h3"),
                 QStringList({"Main Menu", "Test Station Scroll Window", "Grid above the Chart Area",
                              "Features Common to Upper and Lower Charts",
                              "Features of the Lower Chart"}));
        // Every dd follows the dt that names its control.
        const QDomNodeList dds = help.elementsByTagName("dd");
        for (int i = 0; i < dds.count(); ++i) {
            // previousSiblingElement skips text nodes, so the nearest element before each dd must
            // be a dt with non-empty text.
            const QDomElement previous = dds.at(i).previousSiblingElement();
            QCOMPARE(previous.tagName(), QString("dt"));
            QVERIFY(!previous.text().trimmed().isEmpty());
        }
    }

    void help_ids_data()
    {
        // The help id that each widget asks for.
        QTest::addColumn<int>("id");
        // Ids 38 and 64 are left out, so 65 numbers give 63 entries; the next line checks that
        // count.
        const QList<QPair<int, const char *>> ids = {
            {1, "File, New Test Station"}, {2, "File, Settings"}, {3, "Help, Help"},
            {4, "Help, About"}, {5, "color_combo"}, {6, "legend All"},
            {7, "legend cycle columns"}, {8, "legend Serial Number"}, {9, "zooming"},
            {10, "called-out data points"}, {11, "Cancel Zoom"}, {12, "Use Smoothing"},
            {13, "cbBottomChart"}, {14, "cbPort"}, {15, "pbRefreshPortList"},
            {16, "laLogDirectory"}, {17, "pbChangeLogDirectory"}, {18, "laPDFDirectory"},
            {19, "pbChangePDFDirectory"}, {20, "laHeaderImageFilename"},
            {21, "pbChangeHeaderImageFile"}, {22, "sbChartRefreshRate"},
            {23, "cbShowDebugInformation"}, {24, "laSettingsDir"}, {25, "pbCopySettingsDir"},
            {26, "pbOpenSettingsDir"}, {27, "pbWebpage"}, {28, "laStationID"},
            {29, "laPhase"}, {30, "pbStartSkip"}, {31, "pbNewTest"}, {32, "pbLoadLog"},
            {33, "pbGeneratePDF"}, {34, "pbClose"}, {35, "pbExpandCollapse"},
            {36, "leSerialNumber"}, {37, "laVoltage"}, {39, "laCycleNumber"},
            {40, "leProfileName"}, {41, "sbNumberOfCycles"}, {42, "leMaxChargeTime"},
            {43, "leLowVoltageCutoff"}, {44, "leFinalCharge"}, {45, "cbProfile"},
            {46, "pbSaveProfile"}, {47, "laDirectory"}, {48, "pbDirectory"},
            {49, "cbPromptToDischarge"}, {50, "cbDetectFullCharge"},
            {51, "cbMeasureInternalResistance"}, {52, "leInternalResistanceTestIntervalAh"},
            {53, "laCummAmpHours"}, {54, "laCummWattHours"}, {55, "laIntResistance"},
            {56, "laElapsedTime"}, {57, "laCurrent discharging"}, {58, "laCurrent charging"},
            {59, "pbDeleteProfile"}, {60, "pbCopyLogDir"}, {61, "pbOpenLogDir"},
            {62, "pbNewTestStation"}, {63, "laLogDir"}, {65, "cbCopyLogs"},
        };
        QCOMPARE(ids.size(), 63);
        for (const auto &entry : ids)
            QTest::newRow(qPrintable(QString("%1 %2").arg(entry.first).arg(entry.second)))
                << entry.first;
    }

    void help_ids()
    {
        QFETCH(int, id);
        const QDomDocument help = parse(":/help.html");
        // value() gives 0 for an id that is absent, so both a missing id and a duplicated id fail.
        QCOMPARE(dd_id_counts(help).value(QString::number(id)), 1);
        QVERIFY(!dd_text(help, id).trimmed().isEmpty());
    }

    void help_ids_nothing_else()
    {
        const QDomDocument help = parse(":/help.html");
        const QMap<QString, int> counts = dd_id_counts(help);
        // With 63 dd elements and 63 distinct ids, no id repeats; with help_ids finding each
        // listed id once, the page's ids are exactly the listed set.
        QCOMPARE(help.elementsByTagName("dd").count(), 63);
        QCOMPARE(counts.size(), 63);
        QVERIFY(!counts.contains(""));
        QVERIFY(!counts.contains("38"));
        QVERIFY(!counts.contains("64"));
        // The pattern refuses leading zeros such as "05", which QString::number in dd_text would
        // never produce.
        for (const QString &id : counts.keys())
            QVERIFY2(QRegularExpression("^[1-9][0-9]*$").match(id).hasMatch(), qPrintable(id));
    }

    // A tooltip is the dd's text inside <qt>...</qt>: a double quote is
    // refused, and markup characters would be read as rich text.
    void help_texts_make_clean_tooltips()
    {
        const QDomDocument help = parse(":/help.html");
        const QDomNodeList dds = help.elementsByTagName("dd");
        for (int i = 0; i < dds.count(); ++i) {
            const QDomElement dd = dds.at(i).toElement();
            const QString text = dd.text();
            const QString where = "dd " + dd.attribute("id") + ": " + text;
            QVERIFY2(!text.contains('"'), qPrintable(where));
            QVERIFY2(!text.contains('<') && !text.contains('>') && !text.contains('&'),
                     qPrintable(where));
            // A line break inside a sentence (after e.g. or vs.) reads badly.
            QVERIFY2(!text.contains(QRegularExpression("\\b(e\\.g|i\\.e|vs|etc)\\. ")),
                     qPrintable(where));
            // Every text must fit on one line and, after trimming, end with a period.
            QVERIFY2(!text.contains('\n'), qPrintable(where));
            QVERIFY2(text.trimmed().endsWith('.'), qPrintable(where));
        }
    }

    void help_quoted_texts_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // Texts are compared exactly with the untrimmed dd text, so any whitespace inside the dd
        // around these sentences fails the comparison.
        QTest::newRow("34") << 34 << "Close the test station.";
        QTest::newRow("59") << 59 << "Deletes the current test profile.";
        QTest::newRow("37") << 37 << "Pack voltage as reported by the Kelvane.";
        QTest::newRow("36") << 36
                            << "Serial number of the battery being tested. This field must be "
                               "filled out with something as the serial number is part of the "
                               "log file name.";
    }

    void help_quoted_texts()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        // Each row parses the page again, so rows do not depend on one another.
        QCOMPARE(dd_text(parse(":/help.html"), id), text);
    }

    void change_log()
    {
        const QDomDocument log = parse(":/changelog.html");
        QVERIFY(!log.isNull());
        QCOMPARE(texts_of(log, "h2"), QStringList({"Change Log"}));
        // The outer list holds the releases, newest first; each one is headed
        // by its date and holds a list of changes.
        const QDomElement releases = log.elementsByTagName("h2").at(0).nextSiblingElement();
        QCOMPARE(releases.tagName(), QString("ul"));
        QDate previous;
        int count = 0;
        // Only li children are visited; any other child element of the list is skipped.
        for (QDomElement entry = releases.firstChildElement("li"); !entry.isNull();
             entry = entry.nextSiblingElement("li")) {
            // The first child element of each release, whatever its tag, holds the date heading.
            const QString heading = entry.firstChildElement().text().trimmed();
            // The heading must be an ISO yyyy-MM-dd date; any other form gives an invalid QDate
            // and fails.
            const QDate date = QDate::fromString(heading, "yyyy-MM-dd");
            QVERIFY2(date.isValid(), qPrintable(heading));
            // Dates must strictly decrease, so two releases on the same day fail.
            if (previous.isValid())
                QVERIFY(date < previous);
            previous = date;
            // Each release needs a nested list, and only its first change is checked for text.
            const QDomElement changes = entry.firstChildElement("ul");
            QVERIFY(!changes.isNull());
            QVERIFY(!changes.firstChildElement("li").text().trimmed().isEmpty());
            ++count;
        }
        // The log must list at least two releases.
        QVERIFY(count >= 2);
    }
};

// Creates the Qt application object that QImage needs and runs the private slots in the order they
// are declared.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
