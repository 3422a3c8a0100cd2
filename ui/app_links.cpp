// SPDX-License-Identifier: MIT
#include "app_links.h"

#include <QDesktopServices>
#include <QUrl>

namespace dedupix::ui {

// Supplies the program's fixed web and mail addresses, builds the About text from them and hands
// links to the desktop to open.
QString HomePageLink()
{
    return QStringLiteral("https://dedupix.example.org/?from=exe");
}

QString SupportLink()
{
    return QStringLiteral("https://dedupix.example.org/forum/?from=exe");
}

QString SiteAddress()
{
    return QStringLiteral("dedupix.example.org");
}

QString MailAddress()
{
    return QStringLiteral("support@dedupix.example.org");
}

QString AboutText()
{
    const QString crlf = QStringLiteral("\r\n");
    // DEDUPIX_VERSION has to be a string literal, since it is joined to the text beside it when
    // compiling.
    return QStringLiteral("Dedupix Ver. " DEDUPIX_VERSION) + crlf + crlf +
           QStringLiteral("Web site: ") + SiteAddress() + crlf + QStringLiteral("Email: ") +
           MailAddress();
}

void OpenLink(const QString& target)
{
    QDesktopServices::openUrl(QUrl(target));
}

} // namespace dedupix::ui
