/*
 * Puts messages to the user and returns their answer. show() tries three ways in turn: the
 * installed handler, the automatic answer when MARIVO_AUTO_ANSWER is set, and last a real box that
 * blocks until it is closed. tell() goes through it too.
 */
#include "app/notify.h"

#include <QAbstractButton>
#include <QDebug>

namespace {

notify::Handler& installedHandler()
{
    // Built at first use, so it is ready whenever a caller first asks for it.
    static notify::Handler handler;
    return handler;
}

} // namespace

namespace notify {

void tell(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    Message box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    box.buttons = QMessageBox::Ok;
    show(box);
}

QMessageBox::StandardButton show(const Message& message)
{
    if (installedHandler())
        return installedHandler()(message);
    // unattended runs (scripts, CI) take the default answer instead of blocking
    if (qEnvironmentVariableIsSet("MARIVO_AUTO_ANSWER")) {
        // The variable just has to exist; its value is not read, so `0` turns this on as well.
        QMessageBox::StandardButton answer = message.defaultButton;
        if (answer == QMessageBox::NoButton) {
            // Without a default the lowest button bit on offer wins: OK and Cancel give OK.
            for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
                if (message.buttons & b) {
                    answer = static_cast<QMessageBox::StandardButton>(b);
                    break;
                }
            }
        }
        qWarning().noquote() << "message box" << message.title << "/" << message.text
                             << "answered" << answer;
        return answer;
    }

    QMessageBox box(message.icon, message.title, message.text, message.buttons);
    if (!message.informativeText.isEmpty())
        box.setInformativeText(message.informativeText);
    if (message.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(message.defaultButton);
    for (auto it = message.buttonTexts.cbegin(); it != message.buttonTexts.cend(); ++it) {
        // button() returns null for a button the box does not have, so its label is skipped.
        if (QAbstractButton* button = box.button(it.key()))
            button->setText(it.value());
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setHandler(Handler handler)
{
    installedHandler() = std::move(handler);
}

} // namespace notify
