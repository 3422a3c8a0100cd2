// SPDX-License-Identifier: MIT
#include "link_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dedupix::ui {

using platform::LinkKind;

// Builds the choice between the kinds of link above a text that follows it: each change runs
// update(), which asks the question for its wording for the current choice().
LinkDialog::LinkDialog(const LinkQuestion& question, QWidget* parent)
    : QDialog(parent), m_question(question)
{
    setWindowTitle(QStringLiteral("Replace with links"));
    auto* layout = new QVBoxLayout(this);

    auto* shared = new QRadioButton(
        QStringLiteral("&Shared data: the file system keeps the bytes once (btrfs, XFS); every "
                       "file stays a file of its own"),
        this);
    auto* hard = new QRadioButton(
        QStringLiteral("&Hard links: each name becomes another name of the kept file"), this);
    auto* symbolic = new QRadioButton(
        QStringLiteral("S&ymbolic links: each name points to the kept file"), this);
    m_absolute = new QCheckBox(QStringLiteral("&Absolute link targets"), this);
    // The button ids are the LinkKind values themselves, so choice() can cast checkedId() straight
    // back.
    m_kinds = new QButtonGroup(this);
    m_kinds->addButton(shared, int(LinkKind::Shared));
    m_kinds->addButton(hard, int(LinkKind::Hard));
    m_kinds->addButton(symbolic, int(LinkKind::Symbolic));
    // When data cannot be shared, this kind is greyed out and hard links are checked instead. One
    // button is thus checked from the start, and checkedId() is not the -1 of an empty choice.
    shared->setEnabled(question.sharedPossible);
    if (!question.sharedPossible)
        shared->setToolTip(QStringLiteral("The file system of the marked files cannot share data "
                                          "between files."));
    (question.sharedPossible ? shared : hard)->setChecked(true);

    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Shown literally, so that a "<" in the text is not taken for markup.
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(shared);
    layout->addWidget(hard);
    layout->addWidget(symbolic);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(24);
    indented->addWidget(m_absolute);
    layout->addLayout(indented);
    layout->addSpacing(8);
    layout->addWidget(m_text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    // Enter is to decline: No is the default and gets the focus below, and without autoDefault Yes
    // does not become the default when it is focused.
    QPushButton* no = buttons->button(QDialogButtonBox::No);
    no->setDefault(true);
    buttons->button(QDialogButtonBox::Yes)->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A switch toggles two buttons and so runs update() twice; it reads the whole state afresh, so
    // the repeat does no harm.
    connect(m_kinds, &QButtonGroup::idToggled, this, &LinkDialog::update);
    connect(m_absolute, &QCheckBox::toggled, this, &LinkDialog::update);
    // The first button was checked before the connections existed, so the text is filled here,
    // ahead of the size hint that depends on it.
    update();
    // At least 560 wide and otherwise as hinted: a hint of 400 x 300 gives 560 x 300.
    resize(sizeHint().expandedTo(QSize(560, 0)));
    no->setFocus();
}

LinkChoice LinkDialog::choice() const
{
    LinkChoice c;
    c.kind = LinkKind(m_kinds->checkedId());
    // A tick left in the box from an earlier look at symbolic links does not count for the other
    // kinds.
    c.absolute = c.kind == LinkKind::Symbolic && m_absolute->isChecked();
    return c;
}

// Hides QWidget::update(): this one refreshes the check box and the text and is no request to
// repaint.
void LinkDialog::update()
{
    m_absolute->setEnabled(m_kinds->checkedId() == int(LinkKind::Symbolic));
    m_text->setText(m_question.text(choice()));
}

std::optional<LinkChoice> DesktopDialogs::askLink(QWidget* parent, const LinkQuestion& question)
{
    LinkDialog dialog(question, parent);
    // No, Escape and closing the window all end here, so a caller gets a choice only after Yes.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

} // namespace dedupix::ui
