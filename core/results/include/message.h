// SPDX-License-Identifier: MIT
#pragma once
// A message for the user: what a search, a file operation or a check has to say, shown by the
// window as a message box and by the command line as a line of text.
#include <QString>

namespace dedupix {

struct Message {
    enum class Icon { Critical, Warning, Information, Question };
    Icon icon = Icon::Information;
    QString text;
    QString caption;        // the application title "Dedupix" when empty
    bool defaultNo = false; // a question whose safe answer is No: Enter does not say Yes
};

} // namespace dedupix
