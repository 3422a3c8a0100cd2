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
    chkLoadTipsAtStartup = new QCheckBox(QStringLiteral("&Show Tips at Startup"), this);
    chkLoadTipsAtStartup->setChecked(settings.showTipsAtStartup());
    cmdClrHist = new QPushButton(QStringLiteral("Clear &History"), this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    OKButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdClrHist);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkLoadTipsAtStartup);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, [this] {
        m_settings.setShowTipsAtStartup(chkLoadTipsAtStartup->isChecked());
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdClrHist, &QPushButton::clicked, this, [this] {
        // At once and without a question; Cancel does not bring it back.
        m_settings.clearHistories();
        Q_EMIT historyCleared();
    });
}

} // namespace dedupix::ui
