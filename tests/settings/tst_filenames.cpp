/*
 * Data-driven checks for the filename and timestamp helpers: each *_data slot fills a table, and
 * QtTest runs the slot of the same name without the suffix once per row, reading the columns back
 * by name with QFETCH. The filename rows fix which characters a name may hold and which parts are
 * valid. same_file builds a small tree of folders and links in a temporary folder for every row,
 * then compares paths in both orders and again from a changed current folder. The timestamp slots
 * pin the format strings, ASCII digits under a foreign locale, and how a time inside a skipped
 * local hour is read in a set zone.
 */
#include "settings/datetimeformats.h"
#include "settings/filenames.h"

#include "support/localzone.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

class TestFilenames : public QObject
{
    Q_OBJECT

private slots:
    // The rows draw the edges: units below 32 are forbidden (31, tab, line feed) while 32 is not.
    // Everything up to 255 passes except the nine punctuation marks, so 127, 159 and 255 pass. Any
    // unit from 256 up is forbidden, which also catches both halves of a surrogate pair.
    void forbidden_chars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("forbidden");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("plain") << QStringLiteral("Pack A_1.5-#2") << false;
        QTest::newRow("spaces only") << QStringLiteral("   ") << false;
        // Range-for over the byte array visits the nine marks but not the terminating zero; each
        // mark sits between two letters, as in a*b, and that text also serves as the row name.
        for (const char c : QByteArray("<>:\"/\\|?*"))
            QTest::newRow(qPrintable(QStringLiteral("a%1b").arg(QLatin1Char(c))))
                << QStringLiteral("a%1b").arg(QLatin1Char(c)) << true;
        QTest::newRow("tab") << QStringLiteral("a\tb") << true;
        QTest::newRow("line feed") << QStringLiteral("a\nb") << true;
        QTest::newRow("unit 31") << QString(QChar(31)) << true;
        QTest::newRow("unit 32 space") << QString(QChar(32)) << false;
        QTest::newRow("delete 127") << QString(QChar(127)) << false;
        QTest::newRow("unit 159") << QString(QChar(159)) << false;
        QTest::newRow("e acute") << QStringLiteral("caf\u00e9") << false;
        QTest::newRow("y diaeresis 255") << QString(QChar(255)) << false;
        QTest::newRow("unit 256") << QString(QChar(256)) << true;
        QTest::newRow("euro") << QStringLiteral("10\u20ac") << true;
        QTest::newRow("greek") << QStringLiteral("\u03a9") << true;
        QTest::newRow("cyrillic") << QStringLiteral("\u0416") << true;
        QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U0001F600") << true;
        // A forbidden mark in the last place shows that the scan reaches the end of the text.
        QTest::newRow("forbidden at end") << QStringLiteral("abc*") << true;
    }

    void forbidden_chars()
    {
        QFETCH(QString, text);
        QFETCH(bool, forbidden);
        QCOMPARE(has_forbidden_filename_chars(text), forbidden);
    }

    // A valid part is non-empty, has no blank or full stop at either end and holds no forbidden
    // character; inner stops and blanks are allowed, as 1.5 and Pack A show.
    void filename_part_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one space") << QStringLiteral(" ") << false;
        QTest::newRow("leading space") << QStringLiteral(" a") << false;
        QTest::newRow("trailing space") << QStringLiteral("a ") << false;
        QTest::newRow("leading stop") << QStringLiteral(".a") << false;
        QTest::newRow("trailing stop") << QStringLiteral("a.") << false;
        QTest::newRow("one stop") << QStringLiteral(".") << false;
        QTest::newRow("version") << QStringLiteral("1.5") << true;
        QTest::newRow("two words") << QStringLiteral("Pack A") << true;
        QTest::newRow("one letter") << QStringLiteral("a") << true;
        QTest::newRow("colon inside") << QStringLiteral("a:b") << false;
        QTest::newRow("tab inside") << QStringLiteral("a\tb") << false;
        QTest::newRow("latin-1 letters") << QStringLiteral("\u00c5ngstr\u00f6m") << true;
    }

    void filename_part()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(is_valid_filename_part(text), valid);
    }

    // In a folder "logs" holding a.csv and b.csv, with "link" a symbolic link
    // to the folder, "a-link.csv" one to a.csv and "a-hard.csv" a second name
    // (hard link) of it; "other" is a folder of its own.
    void same_file_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        // Every path in these rows names a file that exists, reached through dot, dot-dot, a
        // linked folder or a linked file.
        QTest::newRow("one spelling") << "logs/a.csv" << "logs/a.csv" << true;
        QTest::newRow("dot") << "logs/./a.csv" << "logs/a.csv" << true;
        QTest::newRow("dot dot") << "other/../logs/a.csv" << "logs/a.csv" << true;
        QTest::newRow("linked folder") << "link/a.csv" << "logs/a.csv" << true;
        QTest::newRow("linked file") << "logs/a-link.csv" << "logs/a.csv" << true;
        // The hard link is a separate folder entry for the same file, so even fully resolved paths
        // (logs/a-hard.csv and logs/a.csv) differ, yet the row expects a match.
        QTest::newRow("second name of the file") << "logs/a-hard.csv" << "link/a.csv" << true;
        // b.csv holds the same bytes as a.csv, so comparing content would match them where the row
        // expects no match.
        QTest::newRow("another file") << "logs/b.csv" << "link/a.csv" << false;
        // When a file is missing, the rows expect a match only if both paths lead to one folder
        // and end in the same name. So link/new.csv and logs/new.csv match, while other/new.csv
        // and new.txt do not, and a missing file never matches an existing one.
        QTest::newRow("one of them missing") << "logs/new.csv" << "logs/a.csv" << false;
        QTest::newRow("missing, linked folder") << "link/new.csv" << "logs/new.csv" << true;
        QTest::newRow("missing, dot dot") << "other/../link/new.csv" << "logs/new.csv" << true;
        QTest::newRow("missing, another folder") << "other/new.csv" << "logs/new.csv" << false;
        QTest::newRow("missing, another name") << "link/new.txt" << "logs/new.csv" << false;
    }

    void same_file()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        // A fresh QTemporaryDir per row keeps rows apart; it and everything built in it are
        // removed when the slot returns.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("logs")) && root.mkpath(QStringLiteral("other")));
        QVERIFY(write_test_file(root.filePath(QStringLiteral("logs/a.csv")), "a\n"));
        QVERIFY(write_test_file(root.filePath(QStringLiteral("logs/b.csv")), "a\n"));
        // QFile::link takes the target first and the new link name second, giving a symbolic link.
        // The hard link below needs the POSIX link() call, which returns 0 on success and takes
        // names in the file system encoding from QFile::encodeName.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("logs")), root.filePath(QStringLiteral("link"))));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("logs/a.csv")), root.filePath(QStringLiteral("logs/a-link.csv"))));
        QVERIFY(::link(QFile::encodeName(root.filePath(QStringLiteral("logs/a.csv"))).constData(),
                       QFile::encodeName(root.filePath(QStringLiteral("logs/a-hard.csv"))).constData())
                == 0);
        // The global scope operator reaches the helper under test, since the slot itself is also
        // named same_file; calling it in both orders checks that the answer does not depend on
        // order.
        QCOMPARE(::same_file(root.filePath(first), root.filePath(second)), same);
        QCOMPARE(::same_file(root.filePath(second), root.filePath(first)), same);
        // Relative to the current folder as well.
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("other"))));
        const bool relative = ::same_file(QStringLiteral("../") + first, root.filePath(second));
        QVERIFY(QDir::setCurrent(saved));
        QCOMPARE(relative, same);
    }

    void formats()
    {
        // The format strings use QDateTime letters: hh is the 24-hour clock and zzz is three-digit
        // milliseconds.
        QCOMPARE(date_time_format, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(date_time_format_ms, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        QCOMPARE(date_format, QStringLiteral("yyyy-MM-dd"));
    }

    void timestamp_has_leading_zeros_whatever_the_locale()
    {
        // Arabic for Egypt uses digits other than ASCII, so any formatting that followed the
        // default locale would show up here. The default is put back before comparing so that a
        // failure cannot leak the locale into later slots.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QDateTime time(QDate(2021, 2, 3), QTime(9, 5, 0));
        const QString text = timestamp_text(time);
        QLocale::setDefault(saved);
        QCOMPARE(text, QStringLiteral("2021-02-03 09:05:00"));
        // Nineteen units confirm single-unit digits and padded fields: 9 and 5 become 09 and 05.
        QCOMPARE(text.size(), 19);
        QCOMPARE(timestamp_text(QDateTime(QDate(2020, 4, 16), QTime(13, 5, 9))),
                 QStringLiteral("2020-04-16 13:05:09"));
    }

    // A log written in another zone, or by a clock that did not switch, can
    // hold a time that the local clock skips; it reads as the nearest time
    // the local clock shows.
    void timestamp_in_a_skipped_hour_reads_as_the_nearest_time_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");  // local time read; empty: invalid
        const QByteArray berlin("Europe/Berlin");
        // In the Berlin spring gap the clock goes from 01:59:59 straight to 03:00:00, and a
        // skipped time takes the nearer edge. For example, 02:30:00 is 30 min 1 s after 01:59:59
        // but exactly 30 min before 03:00:00, so it moves forward, while 02:10:00 and 02:20:00.500
        // move back.
        QTest::newRow("Berlin, middle of the gap") << berlin << "2026-03-29 02:30:00" << "2026-03-29 03:00:00";
        QTest::newRow("Berlin, early in the gap") << berlin << "2026-03-29 02:10:00" << "2026-03-29 01:59:59";
        QTest::newRow("Berlin, first second of the gap") << berlin << "2026-03-29 02:00:00" << "2026-03-29 01:59:59";
        QTest::newRow("Berlin, last second of the gap") << berlin << "2026-03-29 02:59:59" << "2026-03-29 03:00:00";
        // Text without seconds and text with milliseconds are read as well; the result is still
        // shown to the second.
        QTest::newRow("Berlin, minutes only") << berlin << "2026-03-29 02:45" << "2026-03-29 03:00:00";
        QTest::newRow("Berlin, milliseconds") << berlin << "2026-03-29 02:20:00.500" << "2026-03-29 01:59:59";
        QTest::newRow("Berlin, before the gap") << berlin << "2026-03-29 01:59:59" << "2026-03-29 01:59:59";
        QTest::newRow("Berlin, after the gap") << berlin << "2026-03-29 03:00:00" << "2026-03-29 03:00:00";
        // In autumn the hour from 02:00 repeats; such a time exists and reads back unchanged.
        QTest::newRow("Berlin, repeated hour") << berlin << "2026-10-25 02:30:00" << "2026-10-25 02:30:00";
        QTest::newRow("Berlin, impossible date") << berlin << "2026-02-30 02:30:00" << "";
        QTest::newRow("Berlin, not a time") << berlin << "2026-03-29 02:61:00" << "";
        QTest::newRow("Berlin, empty") << berlin << "" << "";
        QTest::newRow("New York, middle of the gap")
            << QByteArray("America/New_York") << "2026-03-08 02:30:00" << "2026-03-08 03:00:00";
        // UTC has no gap, so the same text read there shows that the shift comes from the zone,
        // not from the date.
        QTest::newRow("UTC, no gap") << QByteArray("UTC") << "2026-03-29 02:30:00" << "2026-03-29 02:30:00";
    }

    void timestamp_in_a_skipped_hour_reads_as_the_nearest_time()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // A zone that cannot be set fails the row with a hint, rather than quietly testing in the
        // wrong zone.
        const LocalZone local(zone);
        QVERIFY2(local.ok(), qPrintable(QStringLiteral("time zone %1 missing: install tzdata")
                                            .arg(QString::fromLatin1(zone))));
        const QDateTime time = timestamp_from_text(text);
        // An empty expected text marks rows whose text must not parse; only validity is checked
        // for them.
        if (shown.isEmpty()) {
            QVERIFY(!time.isValid());
            return;
        }
        QVERIFY(time.isValid());
        QCOMPARE(timestamp_text(time), shown);
        // A time that the local clock shows, and no other than that.
        QCOMPARE(time, QDateTime::fromString(shown, date_time_format));
    }
};

QTEST_GUILESS_MAIN(TestFilenames)
#include "tst_filenames.moc"
