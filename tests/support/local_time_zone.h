// SPDX-License-Identifier: MIT
#pragma once
// Runs a test in the time zone `tz` (a TZ value), and puts the earlier one back at its end.
#include <cstdlib>
#include <ctime>
#include <string>

namespace dedupix::test {

class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
            m_hadOld = true;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~LocalTimeZone()
    {
        if (m_hadOld)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    std::string m_old;
    bool m_hadOld = false;
};

} // namespace dedupix::test
