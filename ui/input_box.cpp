/*
 * Asks for one line of text, from the installed answerer if there is one and otherwise from Qt's
 * input dialog.
 */
#include "input_box.h"

#include <QInputDialog>

namespace dedupix::ui {

namespace {
InputBox::Answerer& answerer()
{
    static InputBox::Answerer instance;
    return instance;
}
} // namespace

QString InputBox::ask(QWidget* parent, const QString& title, const QString& prompt,
                      const QString& initial)
{
    if (answerer())
        return answerer()(prompt, initial);
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    // An empty line that was accepted and a cancelled box give the caller the same result.
    return ok ? text : QString();
}

void InputBox::setAnswererForTests(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace dedupix::ui
