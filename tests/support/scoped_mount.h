// SPDX-License-Identifier: MIT
#pragma once
// A mount for one test, undone (lazily, so that a busy file system cannot keep it) after it.
// Mounting needs root: a test that gets no mount skips with error().
#include <QByteArray>

namespace dedupix::test {

class ScopedMount {
public:
    // mount(2) of `source` on `target`; `type` and `data` may be null (a bind mount).
    ScopedMount(const QByteArray& source, const QByteArray& target, const char* type,
                unsigned long flags, const char* data);
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool mounted() const { return m_mounted; }
    const char* error() const; // the system's text for a mount that failed

private:
    QByteArray m_target;
    bool m_mounted = false;
    int m_error = 0;
};

} // namespace dedupix::test
