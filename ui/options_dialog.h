// SPDX-License-Identifier: MIT
#pragma once
// "Options": the start-up tip switch and Clear History.
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace dedupix {
class SettingsStore;
}

namespace dedupix::ui {

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(SettingsStore& settings, QWidget* parent = nullptr);

    QCheckBox* showTipsCheck = nullptr;
    QCheckBox* keepCacheCheck = nullptr;
    QCheckBox* trustCacheCheck = nullptr;
    QPushButton* clearCacheButton = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* clearHistoryButton = nullptr;

Q_SIGNALS:
    // The stored histories were deleted; the window clears its boxes.
    void historyCleared();

private:
    SettingsStore& m_settings;
};

} // namespace dedupix::ui
