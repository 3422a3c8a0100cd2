#include "message_boxes.h"

namespace dedupix::ui {

namespace {
MessageBoxes::Answerer& answerer()
{
    static MessageBoxes::Answerer instance;
    return instance;
}

QMessageBox::Icon iconOf(UiMessage::Icon icon)
{
    switch (icon) {
    case UiMessage::Icon::Critical: return QMessageBox::Critical;
    case UiMessage::Icon::Warning: return QMessageBox::Warning;
    case UiMessage::Icon::Question: return QMessageBox::Question;
    case UiMessage::Icon::Information: break;
    }
    return QMessageBox::Information;
}
} // namespace

QMessageBox::StandardButton MessageBoxes::show(QWidget* parent, const UiMessage& message)
{
    if (answerer())
        return answerer()(message);
    const bool question = message.icon == UiMessage::Icon::Question;
    QMessageBox box(iconOf(message.icon),
                    message.caption.isEmpty() ? QStringLiteral("Dedupix") : message.caption,
                    message.text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    parent);
    return QMessageBox::StandardButton(box.exec());
}

bool MessageBoxes::askYesNo(QWidget* parent, const UiMessage& question)
{
    return show(parent, question) == QMessageBox::Yes;
}

void MessageBoxes::setAnswererForTests(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace dedupix::ui
