#pragma once
// Every message box of the window goes through here, so that tests can answer them and read
// their text, icon and caption.
#include "search_control.h"

#include <QMessageBox>

#include <functional>

namespace dedupix::ui {

class MessageBoxes {
public:
    using Answerer = std::function<QMessageBox::StandardButton(const Message&)>;

    // Shows the message (OK, or Yes and No for a question) and returns the button pressed.
    static QMessageBox::StandardButton show(QWidget* parent, const Message& message);
    static bool askYesNo(QWidget* parent, const Message& question);

    // Tests: every message goes to `answerer` instead of a real box.
    static void setAnswererForTests(Answerer answerer);
};

} // namespace dedupix::ui
