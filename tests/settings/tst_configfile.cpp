/*
 * Tests ConfigFile, which keeps named sections of key=value text in memory and reads them from or
 * writes them to one file path. Each slot starts from a path with no file in a directory shared by
 * the whole object. It then fills the store by reading a file or by calling setters, and checks
 * either the store, through dump, or the bytes written. The rows expect reading to add to what is
 * already stored and to stop at the first bad line. They expect writing to sort sections and keys,
 * to show a box only for a read-only file, and to fail quietly otherwise.
 */
#include "settings/configfile.h"

#include "support/modalanswerer.h"
#include "support/readonlypath.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {


// "[name]" for each section, then "key=value" for each of its keys, in order.
QStringList dump(const ConfigFile &store)
{
    QStringList lines;
    for (const QString &name : store.section_names()) {
        lines << QLatin1Char('[') + name + QLatin1Char(']');
        // find_section fills the pointer only when it finds the section, so a listed name that
        // cannot be found yields a marker line and a failed comparison instead of a null
        // dereference.
        ConfigSection *section = nullptr;
        if (!store.find_section(name, section))
            return {"<section vanished>"};
        for (const QString &key : section->keys())
            lines << key + QLatin1Char('=') + section->values.value(key);
    }
    return lines;
}

} // namespace

class TestConfigFile : public QObject
{
    Q_OBJECT

private:
    // One directory serves every slot, so init must remove the file any earlier slot left behind.
    QTemporaryDir dir;
    QString path;

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        path = dir.filePath("kelvane.cfg");
        // Slots that need a file write their own; the rest rely on there being none.
        QFile::remove(path);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("store");
        QTest::newRow("empty file") << QByteArray() << true << QStringList();
        QTest::newRow("blank lines only") << QByteArray("\n   \n\t\n\r\n") << true << QStringList();
        // A key before any header fails the read and keeps nothing, not even the later section.
        QTest::newRow("key before header") << QByteArray("a=1\n[misc]\nb=2\n") << false << QStringList();
        // ";a=1" holds an '=' and is kept as a key, while a comment line without one fails the
        // read.
        QTest::newRow("semicolon line") << QByteArray("[s]\n;a=1\n") << true << QStringList({"[s]", ";a=1"});
        QTest::newRow("semicolon comment") << QByteArray("[s]\n; comment\n") << false << QStringList({"[s]"});
        QTest::newRow("hash comment") << QByteArray("[s]\n# comment\n") << false << QStringList({"[s]"});
        QTest::newRow("unclosed header") << QByteArray("[s]\n[open\n") << false << QStringList({"[s]"});
        // The read stops at "oops", so z=3 and [c] never reach the store.
        QTest::newRow("bad line keeps what came before")
            << QByteArray("[a]\nx=1\n[b]\ny=2\noops\nz=3\n[c]\n") << false
            << QStringList({"[a]", "x=1", "[b]", "y=2"});
        // Header names are trimmed, so "[ misc ]" and "[misc]" merge into one section.
        QTest::newRow("header trimmed") << QByteArray("[ misc ]\na=1\n[misc]\nb=2\n") << true
                                        << QStringList({"[misc]", "a=1", "b=2"});
        QTest::newRow("header to first bracket") << QByteArray("[a]b]\nk=v\n") << true << QStringList({"[a]", "k=v"});
        QTest::newRow("empty header") << QByteArray("[]\nk=v\n") << true << QStringList({"[]", "k=v"});
        QTest::newRow("header holding =") << QByteArray("[a=b]\n") << true << QStringList({"[a=b]"});
        // A line counts as a header here only if it starts with '[' and ends with ']'. Neither
        // "[a=b" nor "[a] = b" does, so their '=' makes them keys, while "[open" has no '=' and
        // fails.
        QTest::newRow("bracket key") << QByteArray("[s]\n[a=b\n") << true << QStringList({"[s]", "[a=b"});
        QTest::newRow("bracketed key") << QByteArray("[s]\n[a] = b\n") << true << QStringList({"[s]", "[a]=b"});
        QTest::newRow("white space trimmed") << QByteArray("  [misc]  \n\t key  =  some value \t\n") << true
                                             << QStringList({"[misc]", "key=some value"});
        // The key ends at the first '='; later ones stay in the value.
        QTest::newRow("= inside value") << QByteArray("[s]\nkey = a = b\n") << true << QStringList({"[s]", "key=a = b"});
        QTest::newRow("empty key") << QByteArray("[s]\n=x\n") << true << QStringList({"[s]", "=x"});
        QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << true << QStringList({"[s]", "k="});
        QTest::newRow("repeated key") << QByteArray("[s]\nk=1\nk=2\n") << true << QStringList({"[s]", "k=2"});
        QTest::newRow("repeated header merges")
            << QByteArray("[s]\na=1\n[t]\nc=3\n[s]\nb=2\na=9\n") << true
            << QStringList({"[s]", "a=9", "b=2", "[t]", "c=3"});
        // dump lists names in code-unit order, so "Misc" comes before "misc" and "K" before "k".
        QTest::newRow("case-sensitive names") << QByteArray("[misc]\nk=1\n[Misc]\nk=2\nK=3\n") << true
                                              << QStringList({"[Misc]", "K=3", "k=2", "[misc]", "k=1"});
        // The CR is dropped with the line end and the blank line inside the section is skipped.
        QTest::newRow("CR LF line ends") << QByteArray("[s]\r\nk=v\r\n\r\nj=w\r\n") << true
                                         << QStringList({"[s]", "j=w", "k=v"});
        QTest::newRow("no final line end") << QByteArray("[s]\nk=v") << true << QStringList({"[s]", "k=v"});
        QTest::newRow("header only") << QByteArray("[lonely]\n") << true << QStringList({"[lonely]"});
    }

    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QStringList, store);
        QVERIFY(write_test_file(path, content));
        ConfigFile config(path);
        QCOMPARE(config.read(), ok);
        QCOMPARE(dump(config), store);
        // The file is closed after every read, including the rows where reading fails.
        QVERIFY(!config.file->isOpen());
    }

    void reading_missing_file_fails()
    {
        ConfigFile config(path);
        QVERIFY(!config.read());
        QVERIFY(config.section_names().isEmpty());
    }

    // Reading merges into the store: a and [t] set beforehand stay, and b comes from the file.
    void reading_adds_to_the_store()
    {
        QVERIFY(write_test_file(path, "[s]\nb=2\n"));
        ConfigFile config(path);
        config.set_value("s", "a", QStringLiteral("1"));
        config.set_value("t", "c", QStringLiteral("3"));
        QVERIFY(config.read());
        QCOMPARE(dump(config), QStringList({"[s]", "a=1", "b=2", "[t]", "c=3"}));
    }

    void integer_values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // "0x", "0b" and "0o" prefixes choose the base, while a bare leading zero stays decimal,
        // so 017 gives 17.
        QTest::newRow("0x1F") << "0x1F" << true << 31;
        QTest::newRow("0X1f") << "0X1f" << true << 31;
        QTest::newRow("0b101") << "0b101" << true << 5;
        QTest::newRow("0o17") << "0o17" << true << 15;
        QTest::newRow("017") << "017" << true << 17;
        QTest::newRow("-12") << "-12" << true << -12;
        QTest::newRow("0x") << "0x" << false << 0;
        QTest::newRow("12abc") << "12abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        // One past either end of the int range fails instead of wrapping.
        QTest::newRow("max+1") << "2147483648" << false << 0;
        QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("min-1") << "-2147483649" << false << 0;
    }

    void integer_values()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        QVERIFY(write_test_file(path, "[s]\nk = " + text.toLatin1() + "\n"));
        ConfigFile config(path);
        QVERIFY(config.read());
        // 777 is no expected value, so an unchanged 777 shows that a failed conversion left the
        // target alone.
        int target = 777;
        QCOMPARE(config.get_value("s", "k", target), ok);
        QCOMPARE(target, ok ? value : 777);
    }

    void boolean_values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("value");
        // Only the exact words "Yes" and "No" convert; any other case or spelling fails.
        QTest::newRow("Yes") << "Yes" << true << true;
        QTest::newRow("No") << "No" << true << false;
        QTest::newRow("yes") << "yes" << false << false;
        QTest::newRow("TRUE") << "TRUE" << false << false;
        QTest::newRow("1") << "1" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void boolean_values()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, value);
        ConfigFile config(path);
        config.set_value("s", "k", text);
        // Both starting values are tried, so a failed conversion that wrote either false or true
        // would show.
        for (const bool sentinel : {false, true}) {
            bool target = sentinel;
            QCOMPARE(config.get_value("s", "k", target), ok);
            QCOMPARE(target, ok ? value : sentinel);
        }
    }

    void getters_never_create_sections()
    {
        ConfigFile config(path);
        QString text = "kept";
        bool flag = true;
        int number = 5;
        QVERIFY(!config.get_value("nope", "k", text));
        QVERIFY(!config.get_value("nope", "k", flag));
        QVERIFY(!config.get_value("nope", "k", number));
        QCOMPARE(text, QStringLiteral("kept"));
        QCOMPARE(flag, true);
        QCOMPARE(number, 5);
        ConfigSection other;
        // The pointer starts at a real section so that the check can see find_section leave it
        // untouched when the name is missing.
        ConfigSection *section = &other;
        QVERIFY(!config.find_section("nope", section));
        QCOMPARE(section, &other);
        QVERIFY(config.section_names().isEmpty());

        // A missing key in an existing section fails the same way as a missing section.
        config.set_value("s", "other", QStringLiteral("x"));
        QVERIFY(!config.get_value("s", "k", text));
        QCOMPARE(text, QStringLiteral("kept"));
    }

    // The expected text is decimal for ints and Yes/No for bools, and the text value keeps its
    // spaces; setting a key again replaces its value.
    void setters_store_text()
    {
        ConfigFile config(path);
        config.set_value("s", "neg", -5);
        config.set_value("s", "max", 2147483647);
        config.set_value("s", "yes", true);
        config.set_value("s", "no", false);
        config.set_value("s", "text", QStringLiteral(" 0x10 "));
        QCOMPARE(dump(config), QStringList({"[s]", "max=2147483647", "neg=-5", "no=No", "text= 0x10 ", "yes=Yes"}));
        config.set_value("s", "neg", 7);
        QString text;
        QVERIFY(config.get_value("s", "neg", text));
        QCOMPARE(text, QStringLiteral("7"));
    }

    // Values stay as the text that was read. "0x10" converts to 16 and "yes" fails to convert, but
    // both are written back as they were, with only the key and value trimmed.
    void read_values_are_written_back_unchanged()
    {
        QVERIFY(write_test_file(path, "[s]\n  hex = 0x10 \nflag=yes\n"));
        ConfigFile config(path);
        QVERIFY(config.read());
        int number = 0;
        bool flag = false;
        QVERIFY(config.get_value("s", "hex", number));
        QCOMPARE(number, 16);
        QVERIFY(!config.get_value("s", "flag", flag));
        QVERIFY(config.write());
        // Each written section ends with an empty line.
        QCOMPARE(test_file_content(path), QByteArray("[s]\nflag=yes\nhex=0x10\n\n"));
    }

    // get_or_create_section hands back the same section for a name it already has.
    void sections_and_keys()
    {
        ConfigFile config(path);
        ConfigSection *first = nullptr;
        config.get_or_create_section("s", first);
        QVERIFY(first);
        ConfigSection *again = nullptr;
        config.get_or_create_section("s", again);
        QCOMPARE(again, first);
        first->set_value("b", 1);
        first->set_value("a", 2);
        first->set_value("B", 3);
        QCOMPARE(first->keys(), QStringList({"B", "a", "b"}));
        first->remove_key("a");
        // Removing a key that is not there changes nothing.
        first->remove_key("missing");
        QCOMPARE(first->keys(), QStringList({"B", "b"}));
        first->remove_key("B");
        first->remove_key("b");
        // A section whose keys are all removed is still listed, and it is written as a bare
        // header.
        QCOMPARE(config.section_names(), QStringList({"s"}));
        QVERIFY(config.write());
        QCOMPARE(test_file_content(path), QByteArray("[s]\n\n"));
    }

    // The expected file has the sections in code-unit order and the keys likewise, so "Z" comes
    // before "a", which comes before "chart_refresh_rate_hz".
    void write_order()
    {
        ConfigFile config(path);
        config.set_value("misc", "chart_refresh_rate_hz", 3);
        config.set_value("misc", "a", QStringLiteral("lower"));
        config.set_value("misc", "Z", QStringLiteral("upper"));
        config.set_value("directories", "log_directory", QStringLiteral("/logs"));
        QVERIFY(config.write());
        QCOMPARE(test_file_content(path), QByteArray("[directories]\nlog_directory=/logs\n\n"
                                                "[misc]\nZ=upper\na=lower\nchart_refresh_rate_hz=3\n\n"));
    }

    // Writing replaces the file with the store and does not merge with the file, so an empty store
    // leaves an empty file.
    void empty_store_writes_empty_file()
    {
        QVERIFY(write_test_file(path, "[old]\nk=v\n"));
        ConfigFile config(path);
        QVERIFY(config.write());
        QCOMPARE(test_file_content(path), QByteArray());
    }

    // The repeated [b] merges and its later y=4 wins; reading the result again gives the same
    // store.
    void read_and_write_normalises()
    {
        QVERIFY(write_test_file(path, "\n\n [ b ] \n y = 2 \n\n\n[a]\nx=1\n[b]\nz=3\ny=4\n"));
        ConfigFile config(path);
        QVERIFY(config.read());
        QVERIFY(config.write());
        QCOMPARE(test_file_content(path), QByteArray("[a]\nx=1\n\n[b]\ny=4\nz=3\n\n"));
        ConfigFile again(path);
        QVERIFY(again.read());
        QCOMPARE(dump(again), dump(config));
    }

    // Two writes in a row leave only the settings file in the directory, hidden files included.
    void write_leaves_no_temporary_files()
    {
        ConfigFile config(path);
        config.set_value("s", "k", 1);
        QVERIFY(config.write());
        QVERIFY(config.write());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"kelvane.cfg"}));
    }

    // ReadOnlyPath makes the path read-only where it can, and ModalAnswerer records each modal box
    // shown while it exists.
    void read_only_file_shows_box_and_stays()
    {
        QVERIFY(write_test_file(path, "[old]\nk=v\n"));
        ReadOnlyPath read_only(path);
        if (!read_only.ok())
            QSKIP("cannot make a file read-only here");
        ConfigFile config(path);
        config.set_value("new", "k", 1);
        ModalAnswerer answerer;
        QVERIFY(!config.write());
        // A read-only file is the one failure reported with a box, and the old content stays as it
        // was.
        QCOMPARE(answerer.titles, QStringList({"Error"}));
        QCOMPARE(answerer.texts, QStringList({QStringLiteral("Settings file (%1) is read-only.").arg(path)}));
        QCOMPARE(test_file_content(path), QByteArray("[old]\nk=v\n"));
    }

    // The file itself is writable, but its replacement cannot be made beside
    // it: the old settings must survive whole.
    void failed_write_keeps_old_file()
    {
        QVERIFY(write_test_file(path, "[old]\nk=v\n"));
        ReadOnlyPath read_only(dir.path());
        if (!read_only.ok())
            QSKIP("cannot make a directory read-only here");
        QVERIFY(QFileInfo(path).isWritable());
        ConfigFile config(path);
        config.set_value("new", "k", 1);
        ModalAnswerer answerer;
        QVERIFY(!config.write());
        // The file itself stays writable, so this failure shows no box.
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(test_file_content(path), QByteArray("[old]\nk=v\n"));
    }

    // A directory that does not exist fails the write without any box.
    void write_into_missing_directory_fails_quietly()
    {
        ConfigFile config(dir.filePath("missing/kelvane.cfg"));
        config.set_value("s", "k", 1);
        ModalAnswerer answerer;
        QVERIFY(!config.write());
        QCOMPARE(answerer.seen(), 0);
    }
};

QTEST_MAIN(TestConfigFile)
#include "tst_configfile.moc"
