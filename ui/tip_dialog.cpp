// SPDX-License-Identifier: MIT
#include "tip_dialog.h"

#include "settings_store.h"
#include "twips.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>

namespace dedupix::ui {

namespace {

// Shows one random line of a text file in a fixed dialog. The constructor builds the controls
// first, because loading a tip or reporting a missing file writes into them, and it stops early
// when the start-up option is off. loadTips() fills m_tips, pickRandomTip() chooses a 1-based
// number, and displayCurrentTip() puts that line into the label. The check box writes its setting
// straight to the store.
const QString kTipFile = QStringLiteral("TIPOFDAY.TXT");

// Lines as a text editor shows them: a final line end closes the last line instead of opening
// an empty one.
QStringList splitLines(QString text)
{
    if (text.startsWith(QChar(0xFEFF))) // editors may put a byte order mark first
        text.remove(0, 1);
    // Splitting an empty text would give one empty line, which would count as a tip.
    if (text.isEmpty())
        return {};
    // Only one line end is removed: "a\n\n" gives "a" and an empty line, so a blank line at the
    // end of the file still counts.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

} // namespace

TipDialog::TipDialog(SettingsStore& settings, QWidget* parent)
    : TipDialog(settings, ResourceFile(kTipFile), parent)
{
}

// `settings` is kept by reference and must outlive the dialog.
TipDialog::TipDialog(SettingsStore& settings, const QString& tipFile, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    buildControls();
    m_shouldShow = m_settings.showTipsAtStartup();
    if (!m_shouldShow)
        return;
    // setChecked() does not emit clicked(), so setting the box here does not write the option back
    // to the store.
    showTipsCheck->setChecked(true);
    if (!loadTips(tipFile))
        showFileNotFound();
}

void TipDialog::buildControls()
{
    setWindowTitle(QStringLiteral("Tip of the Day"));
    // A fixed dialog: a title bar with a close button, nothing to minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(5415), twipsToPixels(3285));

    auto* panel = place(new QFrame(this), 120, 120, 3735, 2715);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // White with black text whatever the desktop theme, so the tip reads like a note.
    QPalette paper = panel->palette();
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(paper);
    // A child widget does not paint its own background by default; without this the white would
    // not show.
    panel->setAutoFillBackground(true);

    tipPicture = place(new QLabel(panel), 120, 120, 480, 480);
    // The icon is requested at the label's size, so the label must be placed first: 480 twips are
    // 32 pixels at 96 DPI.
    tipPicture->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(tipPicture->size()));
    didYouKnowLabel =
        place(new QLabel(QStringLiteral("Did you know..."), panel), 720, 240, 2655, 255);
    QFont bold = didYouKnowLabel->font();
    bold.setBold(true);
    didYouKnowLabel->setFont(bold);
    tipTextLabel = place(new QLabel(panel), 180, 840, 3255, 1635);
    tipTextLabel->setWordWrap(true);
    tipTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tipTextLabel->setTextFormat(Qt::PlainText); // a tip is text, never markup

    okButton = place(new QPushButton(QStringLiteral("OK"), this), 4080, 120, 1215, 375);
    okButton->setDefault(true);
    nextTipButton = place(new QPushButton(QStringLiteral("&Next Tip"), this), 4080, 600, 1215, 375);
    showTipsCheck =
        place(new QCheckBox(QStringLiteral("&Show Tips at Startup"), this), 120, 2940, 3735, 315);

    // Esc rejects through QDialog; both close the dialog.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(nextTipButton, &QPushButton::clicked, this, &TipDialog::pickRandomTip);
    connect(showTipsCheck, &QCheckBox::clicked, this, [this](bool checked) {
        m_settings.setShowTipsAtStartup(checked);
        m_settings.sync();
    });
    okButton->setFocus();
}

// When it returns false, the tips loaded before and the one on show stay as they were.
bool TipDialog::loadTips(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_tips = splitLines(QString::fromUtf8(file.readAll()));
    pickRandomTip();
    return true;
}

void TipDialog::pickRandomTip()
{
    const double r = QRandomGenerator::global()->generateDouble(); // in [0, 1)
    // With 5 tips, r = 0.99 gives int(4.95) + 1 = 5, and r = 0 gives 1. Without tips the result is
    // 1, which displayCurrentTip() turns down.
    m_currentTip = int(r * double(m_tips.size())) + 1;
    displayCurrentTip();
}

void TipDialog::displayCurrentTip()
{
    // The number is 1-based and the list 0-based. Out of range, the label keeps its text.
    if (m_currentTip >= 1 && m_currentTip <= m_tips.size())
        tipTextLabel->setText(m_tips.at(m_currentTip - 1));
}

void TipDialog::showFileNotFound()
{
    const QString crlf = QStringLiteral("\r\n");
    tipTextLabel->setText(
        QStringLiteral("That the ") + kTipFile + QStringLiteral(" file was not found? ") + crlf +
        crlf + QStringLiteral("Create a text file named ") + kTipFile +
        QStringLiteral(" using NotePad with 1 tip per line. ") +
        QStringLiteral("Then place it in the same directory as the application. "));
}

} // namespace dedupix::ui
