#include "filedialoganswer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

namespace {

QString clean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString file_answer_fault(QFileDialog &dialog, const QString &path)
{
    const QString answer = clean(path);
    const QString what = QStringLiteral("file dialog '%1' did not take '%2': ").arg(dialog.windowTitle(), answer);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit || !edit->isVisible())
        return what + QStringLiteral("it has no visible name field (not Qt's own widget dialog)");

    for (const char *name : {"listView", "treeView"}) {
        auto *view = dialog.findChild<QAbstractItemView *>(QLatin1String(name));
        if (view && view->selectionModel())
            view->selectionModel()->clearSelection();
    }
    {
        // Unfocused, the dialog would write a selected row's bare name back
        // over the typed one and read it against its own folder.
        const QSignalBlocker quiet(edit);
        edit->setText(answer);
    }

    // accept() runs its own box for a refused name; nothing else answers it
    // while the answer's caller waits in its timer slot.
    QStringList boxes;
    QTimer box_closer;
    QObject::connect(&box_closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes << box->text().simplified();
        QTest::keyClick(box, Qt::Key_Escape);
        if (box->isVisible())
            box->reject();
    });
    box_closer.start(5);
    // Through QDialog, where accept is public; it still runs the file checks.
    static_cast<QDialog *>(&dialog)->accept();
    box_closer.stop();

    QString happened;
    if (dialog.isVisible())
        happened = QStringLiteral("the dialog is still open");
    else if (dialog.result() != QDialog::Accepted)
        happened = QStringLiteral("the dialog was closed without being accepted");
    else if (dialog.selectedFiles().size() != 1 || clean(dialog.selectedFiles().constFirst()) != answer)
        happened = QStringLiteral("it selected '%1'").arg(dialog.selectedFiles().join(QStringLiteral("', '")));
    if (!boxes.isEmpty())
        happened += QStringLiteral(" after the box '%1'").arg(boxes.join(QStringLiteral("', '")));
    return happened.isEmpty() ? QString() : what + happened;
}

void give_file_answer(QFileDialog &dialog, const QString &path)
{
    const QString fault = file_answer_fault(dialog, path);
    if (!fault.isEmpty())
        qFatal("%s", qPrintable(fault));
}
