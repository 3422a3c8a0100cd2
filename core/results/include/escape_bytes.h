// SPDX-License-Identifier: MIT
#pragma once
// Bytes of the file system or of a file shown as text that stays on its line and cannot steer a
// terminal: dedupix-cli's text output and the messages that quote a bad line both use it.
#include <QByteArray>
#include <QByteArrayView>

namespace dedupix {

// `text` with its control bytes written out: a line feed as "\n", a tab as "\t", a backslash as
// "\\", every other byte below 0x20 and 0x7F as "\xHH". Bytes from 0x80 up (UTF-8) stay as
// they are.
QByteArray EscapeControlBytes(QByteArrayView text);

} // namespace dedupix
