// SPDX-License-Identifier: MIT
#pragma once
// The properties of one file: name, folder, size, times, owner, permissions, type and version.
#include <QDialog>

class QFormLayout;

namespace dedupix::ui {

class FilePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    FilePropertiesDialog(const QByteArray& path, QWidget* parent = nullptr);

    // The shown rows as (label, value), for tests.
    QList<QPair<QString, QString>> fields() const { return m_fields; }

private:
    void addField(const QString& label, const QString& value);
    QFormLayout* m_form = nullptr;
    QList<QPair<QString, QString>> m_fields;
};

} // namespace dedupix::ui
