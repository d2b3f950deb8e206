/*
 * Tests BatteryProfiles, which keeps named battery test settings in a static map of owned pointers
 * and reads and writes them as an INI-like text file in the settings directory. Each test gets a
 * fresh temporary directory that settings are redirected into, and the map is emptied before and
 * after each test. Read tests write a file, call load and compare every field of the map, the
 * boxes shown and the untouched file. Write tests fill the map through put, call save and compare
 * the exact bytes. Save-failure tests block the write with a directory, a regular file, a
 * read-only file or a file-size cap.
 */
#include "station/batteryprofiles.h"

#include "settings/settings.h"

#include "support/modalanswerer.h"
#include "support/readonlypath.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

using Edit = std::function<void(BatteryProfile &)>;

// A record with the defaults, the name, and the edit applied.
BatteryProfile record(const QString &name, const Edit &edit = {})
{
    // Starting from a default-constructed profile lets each row list only the fields that differ
    // from the defaults; an empty edit is skipped.
    BatteryProfile p;
    p.name = name;
    if (edit)
        edit(p);
    return p;
}

// Every field at full precision, so that a table can compare whole records.
QString dump(const BatteryProfile &p)
{
    // Seventeen significant digits print any double uniquely, so two doubles print alike only when
    // they hold the same value. Booleans print as 0 or 1.
    return QStringLiteral("[%1] template=%2 cycles=%3 charge_s=%4 cutoff=%5 final=%6 full=%7 prompt=%8 "
                          "ir=%9 ir_ah=%10 brimwell=%11")
        .arg(p.name, p.serial_number_template)
        .arg(p.number_of_cycles)
        .arg(p.max_charge_time_s)
        .arg(p.low_voltage_cutoff, 0, 'g', 17)
        .arg(p.final_voltage, 0, 'g', 17)
        .arg(p.detect_full_charge)
        .arg(p.prompt_to_discharge)
        .arg(p.measure_internal_resistance)
        .arg(p.ir_test_interval_ah, 0, 'g', 17)
        .arg(p.brimwell_profile);
}

QStringList dump(const QList<BatteryProfile> &records)
{
    QStringList lines;
    for (const BatteryProfile &p : records)
        lines << dump(p);
    return lines;
}

// The map in its own key order.
QStringList dump_map()
{
    QStringList lines;
    for (auto it = BatteryProfiles::profiles.cbegin(); it != BatteryProfiles::profiles.cend(); ++it) {
        // A key that differs from the name of the record it holds becomes an extra line, so any
        // comparison of the dump fails.
        if (it.key() != it.value()->name)
            lines << QStringLiteral("key %1 holds %2").arg(it.key(), it.value()->name);
        lines << dump(*it.value());
    }
    return lines;
}

void clear_map()
{
    // The map owns its records. They are deleted and the map is then cleared, so no dangling
    // pointers reach the next test.
    qDeleteAll(BatteryProfiles::profiles);
    BatteryProfiles::profiles.clear();
}

void put(const BatteryProfile &p)
{
    // Looking up an absent name gives a null pointer, and deleting it does nothing. A record
    // already present is freed before insert replaces its pointer.
    delete BatteryProfiles::profiles.value(p.name);
    BatteryProfiles::profiles.insert(p.name, new BatteryProfile(p));
}

// These are the exact bytes load is expected to write on first run. The file has one section with
// the keys in fixed order, 6 hours standing for 21600 seconds, and a trailing blank line.
const QByteArray sample_file = "[Sample Profile]\n"
                               "serial_number_template=SP000\n"
                               "number_of_cycles=1\n"
                               "max_charge_time_hr=6\n"
                               "low_voltage_cutoff=30\n"
                               "final_voltage=36\n"
                               "detect_full_charge=No\n"
                               "prompt_to_discharge=No\n"
                               "measure_internal_resistance=Yes\n"
                               "ir_test_interval_ah=2\n"
                               "brimwell_profile=-1\n"
                               "\n";

} // namespace

// Caps the size of any file the process writes, as a full disk would, while it
// lives; writes past the cap fail instead of raising SIGXFSZ.
class FileSizeCap
{
public:
    // SIGXFSZ is ignored before the limit is lowered, so a write past the cap fails with an error
    // instead of ending the process. Only the soft limit changes, and ok reports whether setrlimit
    // accepted it.
    explicit FileSizeCap(rlim_t bytes)
    {
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit cap = old_limit;
        cap.rlim_cur = bytes;
        applied = setrlimit(RLIMIT_FSIZE, &cap) == 0;
    }
    ~FileSizeCap()
    {
        // The limit is restored before the handler, so no write can hit the cap once the signal
        // has its old action back.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    }
    // Copying is deleted because each copy would restore the saved limit and handler when
    // destroyed.
    FileSizeCap(const FileSizeCap &) = delete;
    FileSizeCap &operator=(const FileSizeCap &) = delete;
    bool ok() const { return applied; }

private:
    rlimit old_limit{};
    void (*old_handler)(int) = nullptr;
    bool applied = false;
};

// Lets QList<BatteryProfile> serve as a test data column and be read with QFETCH.
Q_DECLARE_METATYPE(QList<BatteryProfile>)

class TestBatteryProfiles : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and destroyed in cleanup, so every test starts in an empty directory and
    // its files are removed afterwards.
    std::unique_ptr<QTemporaryDir> temp;
    QString settings_dir;

    static void point_settings_at(const QString &dir) { Settings::set_directory_override(dir); }
    static QString unreadable_text()
    {
        // The message shows the path with native separators, so the expected text is built the
        // same way.
        return QStringLiteral("Unable to read the battery profiles file (%1).")
            .arg(QDir::toNativeSeparators(BatteryProfiles::file_path()));
    }
    static void restore_settings() { Settings::set_directory_override(QString()); }

private slots:
    void init()
    {
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        settings_dir = temp->filePath(QStringLiteral("Settings"));
        QVERIFY(QDir().mkpath(settings_dir));
        // Settings are redirected before anything calls file_path, whose result test
        // file_path_is_in_settings_directory expects inside this directory.
        point_settings_at(settings_dir);
        clear_map();
    }

    void cleanup()
    {
        clear_map();
        restore_settings();
        temp.reset();
    }

    void record_defaults()
    {
        const BatteryProfile p;
        // With the defaults, 10800 seconds is 3 hours, one cycle is run and internal resistance is
        // measured every 0.5 Ah.
        QCOMPARE(dump(p), QStringLiteral("[] template= cycles=1 charge_s=10800 cutoff=0 final=0 full=0 prompt=0 "
                                         "ir=1 ir_ah=0.5 brimwell=-1"));
    }

    void file_path_is_in_settings_directory()
    {
        QCOMPARE(BatteryProfiles::file_path(), QDir(settings_dir).filePath("battery_profiles.txt"));
    }

    void names_sorted_without_regard_to_case()
    {
        // Names compare character by character ignoring case. "delta 10" therefore comes before
        // "Delta 2", because 1 sorts before 2.
        for (const char *name : {"gamma", "Beta", "alpha", "Delta 2", "delta 10"})
            put(record(name));
        QCOMPARE(BatteryProfiles::names(), QStringList({"alpha", "Beta", "delta 10", "Delta 2", "gamma"}));
    }

    void first_run_writes_the_sample_profile()
    {
        ModalAnswerer answerer;
        // With no file present, load writes the sample profile, holds it in the map and returns
        // true without any box.
        QVERIFY(BatteryProfiles::load());
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(dump_map(), dump(QList<BatteryProfile>{record("Sample Profile", [](BatteryProfile &p) {
                                 p.serial_number_template = "SP000";
                                 p.max_charge_time_s = 21600;
                                 p.low_voltage_cutoff = 30;
                                 p.final_voltage = 36;
                                 p.ir_test_interval_ah = 2;
                             })}));
        QCOMPARE(test_file_content(BatteryProfiles::file_path()), sample_file);
        // Hidden files are listed too, so any temporary or backup file left beside the profiles
        // file would show here.
        QCOMPARE(QDir(settings_dir).entryList(QDir::Files | QDir::Hidden), QStringList("battery_profiles.txt"));
    }

    void first_run_that_cannot_write_still_loads()
    {
        // A regular file where the settings directory should be.
        const QString blocker = temp->filePath("not_a_directory");
        // The profiles file would lie under a regular file and cannot be created. load still
        // returns true with the sample in memory, shows one error box naming the path, and leaves
        // the blocking file's content alone.
        QVERIFY(write_test_file(blocker, "x"));
        point_settings_at(blocker);
        ModalAnswerer answerer;
        QVERIFY(BatteryProfiles::load());
        QCOMPARE(BatteryProfiles::names(), QStringList("Sample Profile"));
        QCOMPARE(answerer.titles, QStringList("Error"));
        QVERIFY2(answerer.texts.value(0).contains(QDir::toNativeSeparators(BatteryProfiles::file_path())),
                 qPrintable(answerer.texts.value(0)));
        QCOMPARE(test_file_content(blocker), QByteArray("x"));
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<BatteryProfile>>("expected");
        using L = QList<BatteryProfile>;
        // These helpers build an edit of a single field, for the rows that differ only there.
        auto cycles = [](qint32 n) { return Edit([n](BatteryProfile &p) { p.number_of_cycles = n; }); };
        auto seconds = [](qint32 s) { return Edit([s](BatteryProfile &p) { p.max_charge_time_s = s; }); };

        QTest::newRow("empty file") << QByteArray() << true << L();
        // Lines starting with an apostrophe, blank lines and lines without = are skipped. This
        // holds for an indented comment that contains =, and for a bracket that is never closed.
        QTest::newRow("only comments, blanks and lines without =")
            << QByteArray("' a comment\n\n   \njust some words\n  'indented comment = with equals\n[unclosed\n")
            << true << L();
        QTest::newRow("the sample file") << sample_file << true
                                         << L{record("Sample Profile", [](BatteryProfile &p) {
                                                p.serial_number_template = "SP000";
                                                p.max_charge_time_s = 21600;
                                                p.low_voltage_cutoff = 30;
                                                p.final_voltage = 36;
                                                p.ir_test_interval_ah = 2;
                                            })};
        // A header alone creates the record with every default.
        QTest::newRow("header only keeps defaults") << QByteArray("[P]\n") << true << L{record("P")};
        QTest::newRow("keys in any order and subset")
            << QByteArray("[P]\nbrimwell_profile=3\ndetect_full_charge=Yes\nserial_number_template=AB12\n")
            << true << L{record("P", [](BatteryProfile &p) {
                   p.brimwell_profile = 3;
                   p.detect_full_charge = true;
                   p.serial_number_template = "AB12";
               })};
        QTest::newRow("every key") << QByteArray("[P]\nserial_number_template=X9\nnumber_of_cycles=4\n"
                                                 "max_charge_time_hr=8\nlow_voltage_cutoff=10.5\n"
                                                 "final_voltage=12.25\ndetect_full_charge=Yes\n"
                                                 "prompt_to_discharge=Yes\nmeasure_internal_resistance=No\n"
                                                 "ir_test_interval_ah=0.25\nbrimwell_profile=7\n")
                                   << true << L{record("P", [](BatteryProfile &p) {
                                          p.serial_number_template = "X9";
                                          p.number_of_cycles = 4;
                                          p.max_charge_time_s = 8 * 3600;
                                          p.low_voltage_cutoff = 10.5;
                                          p.final_voltage = 12.25;
                                          p.detect_full_charge = true;
                                          p.prompt_to_discharge = true;
                                          p.measure_internal_resistance = false;
                                          p.ir_test_interval_ah = 0.25;
                                          p.brimwell_profile = 7;
                                      })};
        QTest::newRow("repeated key: last wins")
            << QByteArray("[P]\nnumber_of_cycles=2\nnumber_of_cycles=3\n") << true << L{record("P", cycles(3))};
        // Each line, and each side of the =, is trimmed before use.
        QTest::newRow("spaces around = and around the line")
            << QByteArray("  [P]  \n\tnumber_of_cycles =  5 \t\n  detect_full_charge= Yes\n") << true
            << L{record("P", [](BatteryProfile &p) {
                   p.number_of_cycles = 5;
                   p.detect_full_charge = true;
               })};
        QTest::newRow("CR LF line ends") << QByteArray("[P]\r\nnumber_of_cycles=2\r\n\r\n") << true
                                         << L{record("P", cycles(2))};
        // Only the first = splits the line, so the value may contain more of them. An empty
        // template is accepted.
        QTest::newRow("template may be empty or hold =")
            << QByteArray("[P]\nserial_number_template=\n[Q]\nserial_number_template=a=b\n") << true
            << L{record("P"), record("Q", [](BatteryProfile &p) { p.serial_number_template = "a=b"; })};

        // Integers: the prefix gives the base; plain text is decimal.
        const QList<QPair<const char *, qint32>> good_integers = {
            {"0x10", 16}, {"0X10", 16}, {"0b101", 5}, {"0B101", 5}, {"0o17", 15}, {"0O17", 15},
            {"017", 17},  {"-3", -3},   {"0x-5", -5}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
        // 017 stays decimal 17. The sign may follow the base prefix, so 0x-5 is -5. -2147483648 is
        // written as -2147483647 - 1 because 2147483648 does not fit an int literal before
        // negation.
        for (const auto &c : good_integers) {
            QTest::addRow("cycles %s", c.first)
                << QByteArray("[P]\nnumber_of_cycles=") + c.first + "\n" << true << L{record("P", cycles(c.second))};
        }
        // Each bad value fails the load after the header, so P stays in the map with its defaults.
        // 4294967296 is 2 to the 32nd, 2147483648 and -2147483649 are just outside qint32, and 0c5
        // has an unknown prefix.
        for (const char *bad : {"0c5", "4294967296", "2147483648", "-2147483649", "", "1.5", "ten", "0x", "-0x5"}) {
            QTest::addRow("cycles %s stops", bad)
                << QByteArray("[P]\nnumber_of_cycles=") + bad + "\n" << false << L{record("P")};
        }
        QTest::newRow("brimwell hex") << QByteArray("[P]\nbrimwell_profile=0x1F\n") << true
                                      << L{record("P", [](BatteryProfile &p) { p.brimwell_profile = 31; })};
        QTest::newRow("brimwell letters stop") << QByteArray("[P]\nbrimwell_profile=x\n") << false << L{record("P")};

        // Hours at float precision, truncated to whole seconds.
        const QList<QPair<const char *, qint32>> good_hours = {
            {"2.5", 9000}, {"1.5", 5400}, {"3", 10800}, {"0", 0}, {"0.1", 360}, {"-1", -3600}, {"1e2", 360000}};
        // Hours are multiplied by 3600: 2.5 gives 9000, 1e2 gives 360000 and -1 gives -3600. 0.1
        // read as a float lies just above 0.1, so its product still truncates to 360.
        for (const auto &c : good_hours) {
            QTest::addRow("hours %s", c.first)
                << QByteArray("[P]\nmax_charge_time_hr=") + c.first + "\n" << true << L{record("P", seconds(c.second))};
        }
        // Seconds beyond 32 bits cannot be held: such a value does not read.
        for (const char *bad : {"abc", "", "0x2", "1e30", "596524", "-596524", "inf", "nan"}) {
            // 596524 hours is 2147486400 seconds, past the qint32 maximum of 2147483647. 596523
            // hours, 2147482800 seconds, is below that maximum. Hex, infinities and nan are
            // refused as well.
            QTest::addRow("hours %s stops", bad)
                << QByteArray("[P]\nmax_charge_time_hr=") + bad + "\n" << false << L{record("P")};
        }

        // The double fields accept plain, exponent and leading-dot forms.
        QTest::newRow("doubles") << QByteArray("[P]\nlow_voltage_cutoff=-1e-3\nfinal_voltage=36\n"
                                               "ir_test_interval_ah=.5\n")
                                 << true << L{record("P", [](BatteryProfile &p) {
                                        p.low_voltage_cutoff = -0.001;
                                        p.final_voltage = 36;
                                        p.ir_test_interval_ah = 0.5;
                                    })};
        for (const char *key : {"low_voltage_cutoff", "final_voltage", "ir_test_interval_ah"}) {
            // A cut-off of nan would never be reached: not a number either.
            for (const char *bad : {"abc", "", "12,5", "1.2.3", "nan", "NaN", "inf", "-infinity", "1e400"}) {
                // 1e400 overflows a double, 12,5 is refused because a comma is not a decimal
                // point, and 1.2.3 is refused as well.
                QTest::addRow("%s %s stops", key, bad)
                    << QByteArray("[P]\n") + key + "=" + bad + "\n" << false << L{record("P")};
            }
        }
        for (const char *key : {"detect_full_charge", "prompt_to_discharge", "measure_internal_resistance"}) {
            // Only the exact words Yes and No are accepted; other spellings, digits and an empty
            // value fail.
            for (const char *bad : {"yes", "YES", "no", "True", "1", ""}) {
                QTest::addRow("%s %s stops", key, bad)
                    << QByteArray("[P]\n") + key + "=" + bad + "\n" << false << L{record("P")};
            }
        }
        QTest::newRow("bools both ways")
            << QByteArray("[P]\ndetect_full_charge=Yes\nprompt_to_discharge=Yes\nmeasure_internal_resistance=No\n"
                          "[Q]\ndetect_full_charge=No\nprompt_to_discharge=No\nmeasure_internal_resistance=Yes\n")
            << true << L{record("P", [](BatteryProfile &p) {
                   p.detect_full_charge = true;
                   p.prompt_to_discharge = true;
                   p.measure_internal_resistance = false;
               }), record("Q")};

        // A key line before any header has no record to go into, so it fails the load and leaves
        // the map empty.
        QTest::newRow("key line before the first section stops")
            << QByteArray("' profiles\nnumber_of_cycles=2\n[P]\n") << false << L();
        QTest::newRow("unknown key stops") << QByteArray("[P]\ncolour=red\n") << false << L{record("P")};
        // Keys are matched with their letter case, so a capitalised key counts as unknown.
        QTest::newRow("key in other letter case stops")
            << QByteArray("[P]\nNumber_of_cycles=2\n") << false << L{record("P")};
        QTest::newRow("empty key stops") << QByteArray("[P]\n=2\n") << false << L{record("P")};
        // Loading stops at the first bad line. A and B stay in the map, and C, which comes after
        // the bad key, is never created.
        QTest::newRow("records before a failure stay")
            << QByteArray("[A]\nnumber_of_cycles=2\n[B]\nnumber_of_cycles=3\nbogus=1\n[C]\n") << false
            << L{record("A", cycles(2)), record("B", cycles(3))};

        // The second [P] starts again from the defaults. Its cycles return to 1, and only
        // final_voltage 13 remains from the file.
        QTest::newRow("a later section replaces the earlier one as a whole")
            << QByteArray("[P]\nnumber_of_cycles=4\nfinal_voltage=12\n[Q]\n[P]\nfinal_voltage=13\n") << true
            << L{record("P", [](BatteryProfile &p) { p.final_voltage = 13; }), record("Q")};

        // Header names are taken as written between the first [ and the first ] after it.
        QTest::newRow("spaces inside the brackets belong to the name")
            << QByteArray("  [ Pack A ]\nnumber_of_cycles=2\n") << true << L{record(" Pack A ", cycles(2))};
        // Text after the first ] is ignored.
        QTest::newRow("name ends at the first ]") << QByteArray("[a]b]\n") << true << L{record("a")};
        QTest::newRow("empty brackets give the empty name") << QByteArray("[]\nnumber_of_cycles=2\n") << true
                                                            << L{record("", cycles(2))};
        QTest::newRow("a header may hold =") << QByteArray("[a=b]\n") << true << L{record("a=b")};
        // With an = present, the unclosed header is read as the key [Q, which is unknown, so the
        // load fails. Without an =, the line is skipped and the next key still goes to P.
        QTest::newRow("unclosed bracket with = is a key line")
            << QByteArray("[P]\n[Q=1\n") << false << L{record("P")};
        QTest::newRow("unclosed bracket without = is skipped")
            << QByteArray("[P]\n[Q\nnumber_of_cycles=2\n") << true << L{record("P", cycles(2))};
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QList<BatteryProfile>, expected);
        // file_path follows the redirected settings directory, so the row's bytes are exactly what
        // load reads.
        QVERIFY(write_test_file(BatteryProfiles::file_path(), content));
        ModalAnswerer answerer;
        QCOMPARE(BatteryProfiles::load(), ok);
        QCOMPARE(dump_map(), dump(expected));
        // A file that stops the application is named in one box.
        QCOMPARE(answerer.texts, ok ? QStringList() : QStringList(unreadable_text()));
        // Reading never rewrites the file.
        QCOMPARE(test_file_content(BatteryProfiles::file_path()), content);
    }

    void unopenable_file_fails_the_load()
    {
        // A directory at the file path cannot be opened as a file. load fails, shows the
        // unreadable message and leaves the map empty.
        QVERIFY(QDir().mkpath(BatteryProfiles::file_path()));
        ModalAnswerer answerer;
        QVERIFY(!BatteryProfiles::load());
        QCOMPARE(answerer.texts, QStringList(unreadable_text()));
        QCOMPARE(answerer.titles, QStringList("Error"));
        QVERIFY(BatteryProfiles::profiles.isEmpty());
    }

    void write_data()
    {
        QTest::addColumn<QList<BatteryProfile>>("records");
        QTest::addColumn<QByteArray>("file");
        using L = QList<BatteryProfile>;
        // Builds one expected section from ten |-separated values in the key order save writes,
        // ending with a blank line. The first value, the template, may be empty.
        auto section = [](const QByteArray &name, const QByteArray &values) {
            const QList<QByteArray> v = values.split('|');
            return "[" + name + "]\nserial_number_template=" + v[0] + "\nnumber_of_cycles=" + v[1] +
                   "\nmax_charge_time_hr=" + v[2] + "\nlow_voltage_cutoff=" + v[3] + "\nfinal_voltage=" + v[4] +
                   "\ndetect_full_charge=" + v[5] + "\nprompt_to_discharge=" + v[6] +
                   "\nmeasure_internal_resistance=" + v[7] + "\nir_test_interval_ah=" + v[8] +
                   "\nbrimwell_profile=" + v[9] + "\n\n";
        };
        // These are the defaults as save writes them: an empty template, 1 cycle, 10800 seconds as
        // 3 hours, 0 for both voltages, No, No, Yes, 0.5 Ah and -1.
        const QByteArray defaults = "|1|3|0|0|No|No|Yes|0.5|-1";

        // An empty map writes an empty file.
        QTest::newRow("no profiles: empty file") << L() << QByteArray();
        QTest::newRow("defaults, empty template") << L{record("New")} << section("New", defaults);
        QTest::newRow("order ignores letter case")
            << L{record("gamma"), record("alpha"), record("Beta")}
            << section("alpha", defaults) + section("Beta", defaults) + section("gamma", defaults);
        // Seconds are written as whole hours truncated toward zero, not rounded: 5400 gives 1,
        // 9000 gives 2, -5400 gives -1 and 3599 gives 0.
        QTest::newRow("whole hours truncated toward zero")
            << L{record("a", [](BatteryProfile &p) { p.max_charge_time_s = 5400; }),
                 record("b", [](BatteryProfile &p) { p.max_charge_time_s = 9000; }),
                 record("c", [](BatteryProfile &p) { p.max_charge_time_s = -5400; }),
                 record("d", [](BatteryProfile &p) { p.max_charge_time_s = 3599; })}
            << section("a", "|1|1|0|0|No|No|Yes|0.5|-1") + section("b", "|1|2|0|0|No|No|Yes|0.5|-1") +
                   section("c", "|1|-1|0|0|No|No|Yes|0.5|-1") + section("d", "|1|0|0|0|No|No|Yes|0.5|-1");
        // Doubles get six significant digits, so 1/3 becomes 0.333333 and 1234567 becomes
        // 1.23457e+06. 31 is written in decimal, and the template is written verbatim even with =
        // in it.
        QTest::newRow("numbers in %g style, six digits")
            << L{record("P", [](BatteryProfile &p) {
                   p.serial_number_template = "SN 0x7=";
                   p.number_of_cycles = 12;
                   p.low_voltage_cutoff = 30;
                   p.final_voltage = 12.5;
                   p.ir_test_interval_ah = 1.0 / 3;
                   p.brimwell_profile = 31;
                   p.detect_full_charge = true;
                   p.prompt_to_discharge = true;
                   p.measure_internal_resistance = false;
               }),
                 record("Q", [](BatteryProfile &p) {
                     p.low_voltage_cutoff = 1234567;
                     p.final_voltage = 0.0001;
                     p.ir_test_interval_ah = 2;
                 })}
            << section("P", "SN 0x7=|12|3|30|12.5|Yes|Yes|No|0.333333|31") +
                   section("Q", "|1|3|1.23457e+06|0.0001|No|No|Yes|2|-1");
        // The empty name sorts before " Pack A ", and neither name is trimmed.
        QTest::newRow("names written as they are")
            << L{record(" Pack A ", {}), record("", {})} << section("", defaults) + section(" Pack A ", defaults);
    }

    void write()
    {
        QFETCH(QList<BatteryProfile>, records);
        QFETCH(QByteArray, file);
        // Records go in through put, so their order in the list has no effect on the file, which
        // save orders by name.
        for (const BatteryProfile &p : records)
            put(p);
        ModalAnswerer answerer;
        QVERIFY(BatteryProfiles::save());
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(test_file_content(BatteryProfiles::file_path()), file);
    }

    void save_replaces_a_longer_file_completely()
    {
        // The old file is far longer than the new content, so any of its tail left behind would
        // show in the comparison.
        QByteArray old = sample_file;
        for (int i = 0; i < 20; ++i)
            old += "[Old " + QByteArray::number(i) + "]\nnumber_of_cycles=9\n\n";
        QVERIFY(write_test_file(BatteryProfiles::file_path(), old));
        put(record("Only"));
        QVERIFY(BatteryProfiles::save());
        QCOMPARE(test_file_content(BatteryProfiles::file_path()),
                 QByteArray("[Only]\nserial_number_template=\nnumber_of_cycles=1\nmax_charge_time_hr=3\n"
                            "low_voltage_cutoff=0\nfinal_voltage=0\ndetect_full_charge=No\n"
                            "prompt_to_discharge=No\nmeasure_internal_resistance=Yes\n"
                            "ir_test_interval_ah=0.5\nbrimwell_profile=-1\n\n"));
        // No temporary file is left behind.
        QCOMPARE(QDir(settings_dir).entryList(QDir::Files | QDir::Hidden), QStringList("battery_profiles.txt"));
    }

    void round_trip()
    {
        // The first save normalizes the comment, the hex count and the missing keys. Only the
        // second load and save is expected to reproduce the bytes exactly.
        const QByteArray file = "' kept by hand\n"
                                "[Pack B]\nserial_number_template=B-100\nnumber_of_cycles=0x3\nmax_charge_time_hr=4\n"
                                "detect_full_charge=Yes\nfinal_voltage=41.5\n"
                                "[alpha]\nlow_voltage_cutoff=2.75\nir_test_interval_ah=0.125\nbrimwell_profile=-7\n";
        QVERIFY(write_test_file(BatteryProfiles::file_path(), file));
        QVERIFY(BatteryProfiles::load());
        const QStringList first = dump_map();
        QCOMPARE(first.size(), 2);
        QVERIFY(BatteryProfiles::save());
        const QByteArray written = test_file_content(BatteryProfiles::file_path());

        clear_map();
        QVERIFY(BatteryProfiles::load());
        // Loading the saved file gives the same records, and saving again gives identical bytes.
        QCOMPARE(dump_map(), first);
        QVERIFY(BatteryProfiles::save());
        QCOMPARE(test_file_content(BatteryProfiles::file_path()), written);
        // alpha sorts before Pack B ignoring case. Pack B's missing low_voltage_cutoff is written
        // as its default, 0.
        QVERIFY(written.startsWith("[alpha]\n"));
        QVERIFY(written.contains("[Pack B]\nserial_number_template=B-100\nnumber_of_cycles=3\nmax_charge_time_hr=4\n"
                                 "low_voltage_cutoff=0\nfinal_voltage=41.5\ndetect_full_charge=Yes\n"));
    }

    void save_failure_is_reported_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("the file path is a directory") << QString("directory");
        QTest::newRow("the settings directory is a regular file") << QString("file");
        QTest::newRow("the old file is read-only") << QString("read-only");
        QTest::newRow("the disk fills part-way") << QString("full");
    }

    void save_failure_is_reported()
    {
        QFETCH(QString, blocker);
        // Keeps the read-only state alive until the end of the test, so the file is still
        // protected when save runs.
        std::unique_ptr<ReadOnlyPath> read_only;
        if (blocker == "directory") {
            QVERIFY(QDir().mkpath(BatteryProfiles::file_path()));
        } else if (blocker == "full") {
            QVERIFY(write_test_file(BatteryProfiles::file_path(), sample_file));
            // Fifty extra records make the new file many times the sample's size.
            for (int i = 0; i < 50; ++i)
                put(record(QStringLiteral("Filler %1").arg(i)));
        } else if (blocker == "read-only") {
            QVERIFY(write_test_file(BatteryProfiles::file_path(), sample_file));
            read_only = std::make_unique<ReadOnlyPath>(BatteryProfiles::file_path());
            if (!read_only->ok())
                QSKIP("cannot make the file read-only here");
        } else {
            // For the last blocker the settings directory itself is a regular file, so nothing
            // beneath it can be created.
            const QString file = temp->filePath("plain_file");
            QVERIFY(write_test_file(file, "keep me"));
            point_settings_at(file);
        }
        // This record shows, by surviving in memory, that a failed save leaves the map alone.
        put(record("Kept", [](BatteryProfile &p) { p.number_of_cycles = 5; }));
        const QStringList before = dump_map();

        ModalAnswerer answerer;
        {
            // Far below the new file, above the old one.
            std::unique_ptr<FileSizeCap> cap;
            // The cap exists only inside this block, so its destructor lifts the limit before the
            // checks that follow.
            if (blocker == "full") {
                cap = std::make_unique<FileSizeCap>(sample_file.size() * 2);
                QVERIFY(cap->ok());
            }
            QVERIFY(!BatteryProfiles::save());
        }
        QCOMPARE(answerer.titles, QStringList("Error"));
        QCOMPARE(answerer.texts,
                 QStringList(QStringLiteral("Unable to write the battery profiles file (%1).")
                                 .arg(QDir::toNativeSeparators(BatteryProfiles::file_path()))));
        // A failed save changes neither the map nor, as the checks below show, whatever was at the
        // path before.
        QCOMPARE(dump_map(), before);
        if (blocker == "directory")
            QVERIFY(QFileInfo(BatteryProfiles::file_path()).isDir());
        else if (blocker == "read-only" || blocker == "full")
            QCOMPARE(test_file_content(BatteryProfiles::file_path()), sample_file);
        else
            QCOMPARE(test_file_content(temp->filePath("plain_file")), QByteArray("keep me"));
    }
};

QTEST_MAIN(TestBatteryProfiles)
#include "tst_batteryprofiles.moc"
