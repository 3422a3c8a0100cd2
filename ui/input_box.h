#pragma once
// The input box of the window (used by Rename), through one place so that tests can answer it.
#include <QString>
#include <QWidget>

#include <functional>

namespace dedupix::ui {

class InputBox {
public:
    // The text typed, or an empty text when cancelled.
    static QString ask(QWidget* parent, const QString& title, const QString& prompt,
                       const QString& initial);

    using Answerer = std::function<QString(const QString& prompt, const QString& initial)>;
    static void setAnswererForTests(Answerer answerer);
};

} // namespace dedupix::ui
