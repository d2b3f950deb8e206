/*
 * Checks that an opener installed with Desktop::set_opener receives the exact URL passed to
 * open_url, and that its false answer comes back from open_url.
 */
#include "settings/desktop.h"

#include <QtTest>

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void replaced_opener_sees_the_address()
    {
        QList<QUrl> opened;
        Desktop::set_opener([&](const QUrl &url) {
            opened.append(url);
            return false;
        });
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/report one.pdf"));
        QVERIFY(!Desktop::open_url(url));
        QCOMPARE(opened, QList<QUrl>{url});
        Desktop::set_opener({});
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
