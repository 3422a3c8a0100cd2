// SPDX-License-Identifier: MIT
#pragma once
// The program's addresses on the web and by mail, and the About text, kept in one place so that
// the menus, the About box and the help pages agree.
#include <QString>

namespace dedupix::ui {

// Web pages opened from the program carry "from=exe", so the site can tell those visits apart.
QString HomePageLink();
QString SupportLink();
// The site as shown to the user, without scheme or query.
QString SiteAddress();
QString MailAddress();

// "Dedupix Ver. " and the version, a blank line, then the site and the mail address, lines ending
// in CR LF.
QString AboutText();

// Opens a web or "mailto:" address with the desktop's program for it.
void OpenLink(const QString& target);

} // namespace dedupix::ui
