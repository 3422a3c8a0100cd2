// SPDX-License-Identifier: MIT
// The question before replacing marked files with links, with the choice of link in it: the
// text says what the chosen kind does and frees, so it follows the choice.
#include "dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dedupix::ui {

std::optional<LinkChoice> DesktopDialogs::askLink(QWidget* parent, const LinkQuestion& question)
{
    using platform::LinkKind;
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Replace with links"));
    auto* layout = new QVBoxLayout(&dialog);

    auto* shared = new QRadioButton(
        QStringLiteral("&Shared data: the file system keeps the bytes once (btrfs, XFS); "
                       "every file stays a file of its own"),
        &dialog);
    auto* hard = new QRadioButton(
        QStringLiteral("&Hard links: each name becomes another name of the kept file"), &dialog);
    auto* symbolic = new QRadioButton(
        QStringLiteral("S&ymbolic links: each name points to the kept file"), &dialog);
    auto* absolute = new QCheckBox(QStringLiteral("&Absolute link targets"), &dialog);
    auto* kinds = new QButtonGroup(&dialog);
    kinds->addButton(shared, int(LinkKind::Shared));
    kinds->addButton(hard, int(LinkKind::Hard));
    kinds->addButton(symbolic, int(LinkKind::Symbolic));
    shared->setEnabled(question.sharedPossible);
    if (!question.sharedPossible)
        shared->setToolTip(QStringLiteral("The file system of the marked files cannot share data "
                                          "between files."));
    (question.sharedPossible ? shared : hard)->setChecked(true);

    auto* text = new QLabel(&dialog);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setTextFormat(Qt::PlainText);
    for (QWidget* w : {static_cast<QWidget*>(shared), static_cast<QWidget*>(hard),
                       static_cast<QWidget*>(symbolic)})
        layout->addWidget(w);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(24);
    indented->addWidget(absolute);
    layout->addLayout(indented);
    layout->addSpacing(8);
    layout->addWidget(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialog);
    QPushButton* no = buttons->button(QDialogButtonBox::No);
    no->setDefault(true);
    no->setAutoDefault(true);
    buttons->button(QDialogButtonBox::Yes)->setAutoDefault(false);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    const auto choice = [&] {
        LinkChoice c;
        c.kind = LinkKind(kinds->checkedId());
        c.absolute = c.kind == LinkKind::Symbolic && absolute->isChecked();
        return c;
    };
    const auto update = [&] {
        absolute->setEnabled(symbolic->isChecked());
        text->setText(question.text(choice()));
    };
    QObject::connect(kinds, &QButtonGroup::idToggled, &dialog, update);
    QObject::connect(absolute, &QCheckBox::toggled, &dialog, update);
    update();
    dialog.resize(dialog.sizeHint().expandedTo(QSize(560, 0)));
    no->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return choice();
}

} // namespace dedupix::ui
