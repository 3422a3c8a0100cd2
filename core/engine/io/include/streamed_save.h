// SPDX-License-Identifier: MIT
#pragma once
// Writing a file piece by piece with the promise of SaveWhole: an earlier file is replaced only
// once every byte has been written, so that a long output need not be held in memory whole.
#include "file_io.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;

namespace dedupix {

class StreamedSave {
public:
    // Opens `fileName` as SaveWhole does: a regular file (or a new name) through a temporary
    // file, a named pipe or a device directly.
    explicit StreamedSave(const QString& fileName);
    // Without commit(), the temporary file is removed and an earlier file stays as it was.
    ~StreamedSave();
    StreamedSave(const StreamedSave&) = delete;
    StreamedSave& operator=(const StreamedSave&) = delete;

    // Writes all of `bytes`; false once anything has failed (later writes are skipped).
    bool write(QByteArrayView bytes);
    // Puts the file in place, or says what failed first: the open, a write, the close or the
    // rename over the earlier file.
    std::optional<SaveFailure> commit();

private:
    void fail(const SaveFailure& failure);

    std::unique_ptr<QSaveFile> m_file; // a regular file
    int m_fd = -1;                     // a pipe or a device
    std::optional<SaveFailure> m_failure;
};

} // namespace dedupix
