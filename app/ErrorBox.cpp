/*
 * Shapes a title and a message for a modal box that blocks until dismissed.
 */
#include "ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

QString ErrorBoxTitle(const QString& executablePath) {
    // Only the last suffix goes: my.app.exe gives my.app, then My.app.
    const QString name = QFileInfo(executablePath).completeBaseName();
    if (name.isEmpty()) return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    // An empty message, as from catch (...), gets no lone full stop.
    if (message.isEmpty() || message.endsWith(QLatin1Char('.'))) return message;
    return message + QLatin1Char('.');
}

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ErrorBoxTitle(QCoreApplication::applicationFilePath()),
                    ErrorBoxText(message), QMessageBox::Ok);
    box.exec();
}
