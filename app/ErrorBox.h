#pragma once

#include <QString>

#include <stdexcept>

// An error that stops start-up or a handler; its message is shown in the
// error box.
class PanelError : public std::runtime_error {
public:
    explicit PanelError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// "lcdwall" or "C:\…\LCDWALL.EXE" → "Lcdwall".
QString ErrorBoxTitle(const QString& executablePath);
// The message with a full stop at its end.
QString ErrorBoxText(const QString& message);
// The critical message box with one OK button, titled after the program.
void ShowErrorBox(const QString& message);
