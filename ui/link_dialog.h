// SPDX-License-Identifier: MIT
#pragma once
// The question before replacing marked files with links, with the choice of link in it: the
// text says what the chosen kind does and frees, so it follows the choice. No is the default.
#include "dialogs.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;

namespace dedupix::ui {

class LinkDialog : public QDialog {
public:
    LinkDialog(const LinkQuestion& question, QWidget* parent = nullptr);
    LinkChoice choice() const;

private:
    void update();

    LinkQuestion m_question;
    QButtonGroup* m_kinds = nullptr;
    QCheckBox* m_absolute = nullptr;
    QLabel* m_text = nullptr;
};

} // namespace dedupix::ui
