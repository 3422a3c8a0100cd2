/*
 * Turns a message into a modal Qt box and returns the button pressed. Both public calls end in
 * show(), which first looks for a stored answerer and, if there is one, returns its answer without
 * creating a box. That answerer is shared by the whole program and stays until it is replaced;
 * setting an empty one brings the real boxes back.
 */
#include "message_boxes.h"

namespace dedupix::ui {

namespace {
MessageBoxes::Answerer& answerer()
{
    static MessageBoxes::Answerer instance;
    return instance;
}

QMessageBox::Icon iconOf(Message::Icon icon)
{
    switch (icon) {
    case Message::Icon::Critical: return QMessageBox::Critical;
    case Message::Icon::Warning: return QMessageBox::Warning;
    case Message::Icon::Question: return QMessageBox::Question;
    case Message::Icon::Information: break;
    }
    return QMessageBox::Information;
}
} // namespace

QMessageBox::StandardButton MessageBoxes::show(QWidget* parent, const Message& message)
{
    if (answerer())
        return answerer()(message);
    const bool question = message.icon == Message::Icon::Question;
    QMessageBox box(iconOf(message.icon),
                    message.caption.isEmpty() ? QStringLiteral("Dedupix") : message.caption,
                    message.text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    parent);
    return QMessageBox::StandardButton(box.exec());
}

bool MessageBoxes::askYesNo(QWidget* parent, const Message& question)
{
    // Anything but Yes counts as no, including a box closed without a choice.
    return show(parent, question) == QMessageBox::Yes;
}

void MessageBoxes::setAnswererForTests(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace dedupix::ui
