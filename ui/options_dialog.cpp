// SPDX-License-Identifier: MIT
#include "options_dialog.h"

#include "settings_store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dedupix::ui {

OptionsDialog::OptionsDialog(SettingsStore& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_settings(settings)
{
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    showTipsCheck = new QCheckBox(QStringLiteral("&Show Tips at Startup"), this);
    showTipsCheck->setChecked(settings.showTipsAtStartup());
    clearHistoryButton = new QPushButton(QStringLiteral("Clear &History"), this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    OKButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clearHistoryButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(showTipsCheck);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, [this] {
        m_settings.setShowTipsAtStartup(showTipsCheck->isChecked());
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(clearHistoryButton, &QPushButton::clicked, this, [this] {
        // At once and without a question; Cancel does not bring it back.
        m_settings.clearHistories();
        Q_EMIT historyCleared();
    });
}

} // namespace dedupix::ui
