// SPDX-License-Identifier: MIT
#include "options_dialog.h"

#include "content_cache.h"
#include "settings_store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dedupix::ui {

// The three check boxes only hold their new states until OK writes them to the settings, so Cancel
// has nothing to undo. The two Clear buttons act at once, whichever way the dialog is closed. The
// settings are kept by reference and must outlive the dialog.
OptionsDialog::OptionsDialog(SettingsStore& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_settings(settings)
{
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    showTipsCheck = new QCheckBox(QStringLiteral("&Show Tips at Startup"), this);
    showTipsCheck->setChecked(settings.showTipsAtStartup());
    keepCacheCheck =
        new QCheckBox(QStringLiteral("&Keep a content cache: files unchanged since an earlier "
                                     "search are not read again"),
                      this);
    keepCacheCheck->setChecked(settings.keepContentCache());
    keepCacheCheck->setToolTip(
        QStringLiteral("The hashes of what searches read, in %1. A file's entry is used only "
                       "while its file system, inode, size, modification and change times all "
                       "match, and files it sorts together are still compared byte for byte.")
            .arg(ContentCache::defaultPath()));
    trustCacheCheck = new QCheckBox(
        QStringLiteral("&Trust the cache: files it knows as equal are grouped without being read"),
        this);
    trustCacheCheck->setChecked(settings.trustContentCache());
    // Set by hand because toggled() reports changes only, and the connection below is made after
    // the box got its starting state.
    trustCacheCheck->setEnabled(keepCacheCheck->isChecked());
    trustCacheCheck->setToolTip(QStringLiteral(
        "Files of one size whose whole contents an earlier search read as equal, unchanged "
        "since, form a group without a byte being compared. The status line says how many "
        "groups rest on the cache."));
    // This enables or disables the second box but leaves its tick alone. Someone who unticks the
    // cache and ticks it again finds the earlier choice, and OK stores that tick even while the
    // box is disabled.
    connect(keepCacheCheck, &QCheckBox::toggled, trustCacheCheck, &QCheckBox::setEnabled);
    clearCacheButton = new QPushButton(QStringLiteral("Clear &Cache"), this);
    clearHistoryButton = new QPushButton(QStringLiteral("Clear &History"), this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    OKButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clearHistoryButton);
    buttons->addWidget(clearCacheButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(showTipsCheck);
    layout->addWidget(keepCacheCheck);
    layout->addWidget(trustCacheCheck);
    layout->addLayout(buttons);
    // Ties the dialog to the size its contents ask for. The user cannot resize it, and it can grow
    // when a button gets a longer caption, such as "Cannot Clear Cache".
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, [this] {
        // All values are stored before accept(), so code that runs on acceptance already reads the
        // new settings.
        m_settings.setShowTipsAtStartup(showTipsCheck->isChecked());
        m_settings.setKeepContentCache(keepCacheCheck->isChecked());
        m_settings.setTrustContentCache(trustCacheCheck->isChecked());
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(clearHistoryButton, &QPushButton::clicked, this, [this] {
        // At once and without a question; Cancel does not bring it back.
        m_settings.clearHistories();
        // Sent after the deletion, so a receiver that reads the settings again finds the histories
        // gone.
        Q_EMIT historyCleared();
    });
    connect(clearCacheButton, &QPushButton::clicked, this, [this] {
        // At once; the button says how it went, since nothing else shows it.
        QString error;
        // After success the button is disabled for the rest of this dialog's life. After a failure
        // it stays enabled for another try, with the reason in its tool tip.
        if (ContentCache::clear(ContentCache::defaultPath(), &error)) {
            clearCacheButton->setText(QStringLiteral("Cache Cleared"));
            clearCacheButton->setEnabled(false);
        } else {
            clearCacheButton->setText(QStringLiteral("Cannot Clear Cache"));
            clearCacheButton->setToolTip(error);
        }
    });
}

} // namespace dedupix::ui
