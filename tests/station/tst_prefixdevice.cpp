#include "station/prefixdevice.h"

#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// Lines ended every way a log may end them, and a NUL run after them.
const QByteArray content = QByteArray("Kelvane Log\r\n1.0,2.00\r3.0,4.00\n5.0,6.0") + QByteArray(40, '\0');

} // namespace

// The log reader reads a log's whole lines through this device: it must give
// the bytes of the prefix, and none after it, however the source reads.
class TestPrefixDevice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("log.csv")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_test_file(path(), content));
    }

    void reads_the_prefix_alone_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("source_text_mode");
        QTest::addColumn<bool>("text_mode");
        for (const int size : {0, 12, 13, 23, 32, content.size(), content.size() + 10}) {
            for (const bool source_text_mode : {false, true}) {
                for (const bool text_mode : {false, true}) {
                    QTest::addRow("%d bytes%s%s", size, source_text_mode ? ", source in text mode" : "",
                                  text_mode ? ", text mode" : "")
                        << size << source_text_mode << text_mode;
                }
            }
        }
    }

    void reads_the_prefix_alone()
    {
        QFETCH(int, size);
        QFETCH(bool, source_text_mode);
        QFETCH(bool, text_mode);
        QFile source(path());
        QVERIFY(source.open(QIODevice::ReadWrite | (source_text_mode ? QIODevice::Text : QIODevice::NotOpen)));
        // Wherever the source was left.
        QVERIFY(source.seek(7));
        PrefixDevice prefix(source, size);
        QVERIFY(prefix.open(QIODevice::ReadOnly | (text_mode ? QIODevice::Text : QIODevice::NotOpen)));
        QByteArray expected = content.left(size);
        QCOMPARE(prefix.size(), qint64(expected.size()));
        if (text_mode)
            expected.replace('\r', QByteArray());
        // In small reads, and after a look at another position.
        QByteArray read;
        char buffer[5];
        for (qint64 count; (count = prefix.read(buffer, sizeof buffer)) > 0;)
            read.append(buffer, int(count));
        QCOMPARE(read, expected);
        QVERIFY(prefix.atEnd());
        QCOMPARE(source.isTextModeEnabled(), source_text_mode);
        if (size > 2) {
            QVERIFY(prefix.seek(1));
            QCOMPARE(prefix.read(1), content.mid(1, 1));
            QVERIFY(prefix.seek(0));
            QCOMPARE(prefix.readAll(), expected);
        }
    }

    void lines_end_at_the_prefix()
    {
        QFile source(path());
        QVERIFY(source.open(QIODevice::ReadWrite | QIODevice::Text));
        PrefixDevice prefix(source, content.indexOf("5.0"));
        QVERIFY(prefix.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream stream(&prefix);
        QStringList lines;
        for (QString line; stream.readLineInto(&line);)
            lines << line;
        // Text mode drops the lone CR, as a file in text mode does.
        QCOMPARE(lines, (QStringList{QStringLiteral("Kelvane Log"), QStringLiteral("1.0,2.003.0,4.00")}));
    }

    void opens_for_reading_only()
    {
        QFile source(path());
        QVERIFY(source.open(QIODevice::ReadWrite));
        for (const QIODevice::OpenMode mode : {QIODevice::WriteOnly, QIODevice::ReadWrite, QIODevice::Append}) {
            PrefixDevice prefix(source, 4);
            QVERIFY(!prefix.open(mode));
        }
        PrefixDevice prefix(source, 4);
        QVERIFY(prefix.open(QIODevice::ReadOnly));
        QVERIFY(!prefix.isWritable());
    }
};

QTEST_MAIN(TestPrefixDevice)
#include "tst_prefixdevice.moc"
