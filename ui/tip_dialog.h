// SPDX-License-Identifier: MIT
#pragma once
// "Tip of the Day": a random line of the tip file, another one on "Next Tip", and the option to
// show the dialog at start-up, stored as soon as it is clicked.
#include "resource_paths.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

namespace dedupix {
class SettingsStore;
}

namespace dedupix::ui {

class TipDialog : public QDialog {
    Q_OBJECT
public:
    // With the start-up option off nothing is loaded and shouldShow() is false: the caller then
    // does not show the dialog.
    explicit TipDialog(SettingsStore& settings, QWidget* parent = nullptr);
    TipDialog(SettingsStore& settings, const QString& tipFile, QWidget* parent = nullptr);

    bool shouldShow() const { return m_shouldShow; }

    // False for an empty name or a file that cannot be opened. Otherwise every line is a tip
    // (an empty one too; CR LF or LF ends a line, and a final line end adds no tip), a random
    // one is shown and the result is true, even when the file holds no tip at all.
    bool loadTips(const QString& fileName);
    // Picks one of the tips at random and shows it; shows nothing when there are none.
    void pickRandomTip();

    QStringList tips() const { return m_tips; }
    // 1-based, as picked; meaningless while there are no tips.
    int currentTip() const { return m_currentTip; }

    QLabel* tipPicture = nullptr;
    QLabel* didYouKnowLabel = nullptr;
    QLabel* tipTextLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* nextTipButton = nullptr;
    QCheckBox* showTipsCheck = nullptr;

private:
    void buildControls();
    void displayCurrentTip();
    void showFileNotFound();

    SettingsStore& m_settings;
    QStringList m_tips;
    int m_currentTip = 0;
    bool m_shouldShow = false;
};

} // namespace dedupix::ui
