#include "file_properties_dialog.h"

#include "file_details.h"
#include "long_path.h"
#include "path_helpers.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QVBoxLayout>

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace dedupix::ui {

namespace {

QString timeText(const statx_timestamp& t)
{
    if (t.tv_sec == 0 && t.tv_nsec == 0)
        return QStringLiteral("(not recorded)");
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(t.tv_sec), QLocale::LongFormat);
}

QString permissionsText(mode_t mode)
{
    const char* rwx = "rwxrwxrwx";
    QString text;
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? QLatin1Char(rwx[bit]) : QLatin1Char('-');
    return text + QStringLiteral(" (%1)").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString ownerText(uid_t uid, gid_t gid)
{
    const passwd* user = ::getpwuid(uid);
    const group* grp = ::getgrgid(gid);
    return QStringLiteral("%1 / %2").arg(
        user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid),
        grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(gid));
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

    const PathAt at(path);
    struct statx st {};
    if (!at.ok() || ::statx(at.dir(), at.name(), AT_SYMLINK_NOFOLLOW,
                            STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        const int error = at.ok() ? errno : at.error();
        addField(QStringLiteral("Status:"), QStringLiteral("The file cannot be examined: ") +
                                                QString::fromLocal8Bit(std::strerror(error)));
    } else {
        addField(QStringLiteral("Size:"),
                 SizeText(double(st.stx_size)) +
                     QStringLiteral(" (%1 bytes)").arg(QLocale().toString(qint64(st.stx_size))));
        addField(QStringLiteral("Modified:"), timeText(st.stx_mtime));
        addField(QStringLiteral("Accessed:"), timeText(st.stx_atime));
        addField(QStringLiteral("Created:"), (st.stx_mask & STATX_BTIME)
                                                 ? timeText(st.stx_btime)
                                                 : QStringLiteral("(not recorded)"));
        addField(QStringLiteral("Owner:"), ownerText(st.stx_uid, st.stx_gid));
        addField(QStringLiteral("Permissions:"), permissionsText(st.stx_mode));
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
