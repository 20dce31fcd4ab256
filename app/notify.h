#pragma once

#include <QMap>
#include <QMessageBox>
#include <QString>
#include <functional>

// Every modal message box of the program goes through here, so tests can record
// each box and answer it instead of blocking.
struct Message {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMap<QMessageBox::StandardButton, QString> buttonTexts; // relabelled buttons
};

namespace notify {

using Handler = std::function<QMessageBox::StandardButton(const Message&)>;

// Shows the box (or hands it to the installed handler) and returns the chosen button.
QMessageBox::StandardButton show(const Message& message);

// A box with only an OK button, shown as `show` shows it.
void tell(QMessageBox::Icon icon, const QString& title, const QString& text);

// Installs a handler in place of real boxes; an empty handler restores real boxes.
void setHandler(Handler handler);

} // namespace notify
