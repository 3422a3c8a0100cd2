// SPDX-License-Identifier: MIT
#include "file_properties_dialog.h"

#include "file_details.h"
#include "file_status.h"
#include "path_helpers.h"
#include "row_text.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace dedupix::ui {

namespace {

// The room a frameless line edit keeps on each side of its text.
constexpr int kFieldMargin = 6;

QString timeText(const std::optional<qint64>& seconds)
{
    if (!seconds)
        return QStringLiteral("(not recorded)");
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(*seconds), QLocale::LongFormat);
}

QString permissionsText(unsigned mode)
{
    const char* rwx = "rwxrwxrwx";
    QString text;
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? QLatin1Char(rwx[bit]) : QLatin1Char('-');
    return text + QStringLiteral(" (%1)").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace

FilePropertiesDialog::FilePropertiesDialog(const QByteArray& path, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QFile::decodeName(GetFileName(path)) + QStringLiteral(" - Properties"));
    auto* layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);
    addField(QStringLiteral("Name:"), QFile::decodeName(GetFileName(path)));
    addField(QStringLiteral("Folder:"), QFile::decodeName(GetFolder(path)));

    const platform::FileStatusResult read = platform::ReadFileStatus(path);
    if (!read.status) {
        addField(QStringLiteral("Status:"),
                 QStringLiteral("The file cannot be examined: ") + read.error);
    } else {
        const platform::FileStatus& st = *read.status;
        addField(QStringLiteral("Size:"),
                 SizeText(double(st.size)) +
                     QStringLiteral(" (%1 bytes)").arg(QLocale().toString(st.size)));
        addField(QStringLiteral("Modified:"), timeText(st.modified));
        addField(QStringLiteral("Accessed:"), timeText(st.accessed));
        addField(QStringLiteral("Created:"), timeText(st.created));
        addField(QStringLiteral("Owner:"), st.owner);
        addField(QStringLiteral("Permissions:"), permissionsText(st.mode));
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QFile::decodeName(path));
    addField(QStringLiteral("Type:"),
             type.comment() + QStringLiteral(" (") + type.name() + QLatin1Char(')'));
    const QByteArray version = GetFileVersion(path);
    addField(QStringLiteral("File version:"),
             version.isEmpty() ? QStringLiteral("(none)") : QString::fromLatin1(version));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void FilePropertiesDialog::addField(const QString& label, const QString& value)
{
    // A read-only line without a frame reads like a label, but a path longer than the screen
    // is wide scrolls instead of being cut, and copying takes it whole.
    auto* text = new QLineEdit(value, this);
    text->setReadOnly(true);
    text->setFrame(false);
    text->setCursorPosition(0);
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    text->setPalette(palette);
    // As wide as the value, up to two thirds of the screen (the labels and margins need the
    // rest): the dialog fits what it shows.
    const QScreen* screen = this->screen();
    const int widest = screen ? screen->availableGeometry().width() * 2 / 3 : 1000;
    const int needed = text->fontMetrics().horizontalAdvance(value) + 2 * kFieldMargin;
    text->setMinimumWidth(std::min(needed, widest));
    m_form->addRow(label, text);
    m_fields.append({label, value});
}

} // namespace dedupix::ui
