// SPDX-License-Identifier: MIT
#include "flash_control.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

namespace dedupix::ui {

namespace {

// Starts from the `palette` handed in, not from the control's present one, so that `on` == false
// brings back the original colours.
void setAttention(QWidget* control, bool on, const QString& caption, const QPalette& palette)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(on ? QString() : caption);
        return;
    }
    QPalette p = palette;
    if (on) {
        const QColor desktop(0, 78, 152);
        p.setColor(QPalette::Base, desktop);
        p.setColor(QPalette::Window, desktop);
    }
    control->setAutoFillBackground(true);
    control->setPalette(p);
}

} // namespace

void flashControl(QWidget* control)
{
    if (!control)
        return;
    // Caption and palette are read once, before any phase has changed them; every timer restores
    // from these copies.
    auto* button = qobject_cast<QAbstractButton*>(control);
    const QString caption = button ? button->text() : QString();
    const QPalette palette = control->palette();
    QPointer<QWidget> guard(control);
    // Four half-second phases: attention, normal, attention, normal.
    for (int phase = 0; phase < 4; ++phase) {
        // The timers fire after 0, 500, 1000 and 1500 ms, the even phases turning attention on.
        // With `control` as their context they are dropped when it is destroyed.
        QTimer::singleShot(500 * phase, control, [guard, phase, caption, palette] {
            if (guard)
                setAttention(guard, phase % 2 == 0, caption, palette);
        });
    }
    QTimer::singleShot(2000, control, [guard, caption, palette] {
        if (guard)
            setAttention(guard, false, caption, palette);
    });
}

} // namespace dedupix::ui
