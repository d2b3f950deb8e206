#include "settings/gui.h"

#include <QMessageBox>

void Gui::show_error(const QString &text)
{
    QMessageBox::warning(nullptr, QStringLiteral("Error"), text, QMessageBox::Ok);
}
