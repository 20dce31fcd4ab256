#include "app/notify.h"

#include <QAbstractButton>

namespace {

notify::Handler& installedHandler()
{
    static notify::Handler handler;
    return handler;
}

} // namespace

namespace notify {

QMessageBox::StandardButton show(const Message& message)
{
    if (installedHandler())
        return installedHandler()(message);

    QMessageBox box(message.icon, message.title, message.text, message.buttons);
    if (!message.informativeText.isEmpty())
        box.setInformativeText(message.informativeText);
    if (message.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(message.defaultButton);
    for (auto it = message.buttonTexts.cbegin(); it != message.buttonTexts.cend(); ++it) {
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
