#include "file_properties_dialog.h"

#include "file_details.h"
#include "file_status.h"
#include "path_helpers.h"
#include "row_text.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QVBoxLayout>

#include <optional>

namespace dedupix::ui {

namespace {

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
    auto* text = new QLabel(value, this);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    m_form->addRow(label, text);
    m_fields.append({label, value});
}

} // namespace dedupix::ui
